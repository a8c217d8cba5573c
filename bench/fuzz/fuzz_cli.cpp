// The command line's option parser on any list of arguments: no crash, and a run is only
// ever allowed with every mandatory option given.
#include "FuzzText.h"
#include "app/cli/CliOptions.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the command; the rest is its arguments, one per line (the text read
    // as FuzzText reads it).
    const QStringList args = FuzzText(data + 1, size - 1).split(u'\n');
    if (data[0] & 1) {
        TCliExportar out;
        const TCliParseResult r = ParseExportar(args, out);
        if (r.Status == TCliParseStatus::Run)
            FUZZ_CHECK(!out.Pasta.isEmpty());
        if (r.Status == TCliParseStatus::Usage)
            FUZZ_CHECK(!r.Message.isEmpty());
    } else {
        TCliRelatorio out;
        const TCliParseResult r = ParseRelatorio(args, out);
        if (r.Status == TCliParseStatus::Run)
            FUZZ_CHECK(!out.Saida.isEmpty());
        if (r.Status == TCliParseStatus::Usage)
            FUZZ_CHECK(!r.Message.isEmpty());
    }
    return 0;
}
