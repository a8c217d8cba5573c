#pragma once
// The whole content of a client data set as bytes, for a BLOB field or a file: the field
// definitions and every row in storage order, in a compact binary packet or as XML.
#include "db/KvColumnStore.h"
#include "db/KvField.h"

#include <QByteArray>
#include <vector>

enum class TKvDataPacketFormat { dfBinary, dfXML };

struct TKvDataPacket {
    std::vector<TKvFieldDef> Fields;
    TKvColumnStore Rows; // one column per field
};

QByteArray KvWriteDataPacket(const std::vector<TKvFieldDef> &fields, const TKvColumnStore &rows,
                             TKvDataPacketFormat format = TKvDataPacketFormat::dfBinary);
// Either format, told apart by its first bytes; raises "Formato de dados inválido." for
// anything else.
TKvDataPacket KvReadDataPacket(const QByteArray &data);
