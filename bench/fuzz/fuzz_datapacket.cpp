// The saved data set loader on any bytes, binary or XML: either "Formato de dados inválido."
// or a data set whose every field has a column of every row; what loads saves and loads
// again the same.
#include "FuzzText.h"
#include "db/KvDataPacket.h"
#include "util/Exceptions.h"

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
    for (const auto format : {TKvDataPacketFormat::dfBinary, TKvDataPacketFormat::dfXML}) {
        const QByteArray saved = KvWriteDataPacket(p.Fields, p.Rows, format);
        const TKvDataPacket again = KvReadDataPacket(saved);
        CheckShape(again);
        FUZZ_CHECK(again.Rows.RowCount() == p.Rows.RowCount());
        FUZZ_CHECK(KvWriteDataPacket(again.Fields, again.Rows, format) == saved);
    }
    return 0;
}
