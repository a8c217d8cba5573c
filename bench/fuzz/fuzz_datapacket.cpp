// The saved data set loader on any bytes, binary or XML: either "Formato de dados inválido."
// or a data set whose every field has a column of every row; what loads saves and loads
// again the same. The XML form refuses, with an error, a field name XML cannot carry.
#include "FuzzText.h"
#include "db/KvDataPacket.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <cstdio>

namespace {

void CheckShape(const TKvDataPacket &p)
{
    FUZZ_CHECK(qsizetype(p.Fields.size()) == p.Rows.ColumnCount());
    for (int c = 0; c < p.Rows.ColumnCount(); ++c) {
        FUZZ_CHECK(p.Rows.Column(c).Size() == p.Rows.RowCount());
        FUZZ_CHECK(p.Rows.Column(c).Storage() == KvStorageOf(p.Fields[size_t(c)].DataType));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    TKvDataPacket p;
    try {
        p = KvReadDataPacket(bytes);
    } catch (const Exception &) {
        return 0;
    }
    CheckShape(p);
    bool xmlNames = true;
    for (const TKvFieldDef &f : p.Fields)
        xmlNames = xmlNames && IsXmlText(f.Name);
    for (const auto format : {TKvDataPacketFormat::dfBinary, TKvDataPacketFormat::dfXML}) {
        if (format == TKvDataPacketFormat::dfXML && !xmlNames) {
            bool refused = false;
            try {
                KvWriteDataPacket(p.Fields, p.Rows, format);
            } catch (const Exception &) {
                refused = true;
            }
            FUZZ_CHECK(refused);
            continue;
        }
        const QByteArray saved = KvWriteDataPacket(p.Fields, p.Rows, format);
        const TKvDataPacket again = KvReadDataPacket(saved);
        CheckShape(again);
        FUZZ_CHECK(again.Rows.RowCount() == p.Rows.RowCount());
        FUZZ_CHECK(KvWriteDataPacket(again.Fields, again.Rows, format) == saved);
    }
    return 0;
}
