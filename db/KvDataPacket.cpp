/*
 * Turns a data set's field definitions and rows into bytes, either binary or XML, and reads either
 * form back into definitions and a column store. The binary form is a fixed prefix, then the field
 * count and each field's name, type name, size and required flag. It ends with the row count and,
 * per cell in column order, a null byte followed by the value when not null. The XML form nests
 * Field elements under Fields and one V per cell under each Row, using base64 for bytes XML cannot
 * carry. The reader tells the forms apart by the prefix and raises one invalid-format error for
 * any deviation from what the writer produces.
 */
#include "db/KvDataPacket.h"

#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QDataStream>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Written without its terminating zero; data not starting with it is read as XML.
const char kMagic[] = "KVCDS1";

// A type name this program never writes: the field could not be read back as saved.
bool IsUnknownTypeName(const QString &name)
{
    return KvFieldTypeFromName(name) == TKvFieldType::ftUnknown
           && name.compare(KvFieldTypeName(TKvFieldType::ftUnknown), Qt::CaseInsensitive) != 0;
}

} // namespace

// The XML path finds each column's field as fields[c], so rows must have no more columns than
// fields, and in the same order.
QByteArray KvWriteDataPacket(const std::vector<TKvFieldDef> &fields, const TKvColumnStore &rows,
                             TKvDataPacketFormat format)
{
    QByteArray out;
    if (format == TKvDataPacketFormat::dfBinary) {
        QDataStream s(&out, QIODevice::WriteOnly);
        // The reader sets the same version, so strings and doubles decode as they were written.
        s.setVersion(QDataStream::Qt_6_0);
        s.writeRawData(kMagic, int(sizeof kMagic - 1));
        s << qint32(fields.size());
        for (const TKvFieldDef &f : fields)
            s << f.Name << KvFieldTypeName(f.DataType) << qint32(f.Size) << f.Required;
        s << qint64(rows.RowCount());
        for (qint64 r = 0; r < rows.RowCount(); ++r) {
            for (int c = 0; c < rows.ColumnCount(); ++c) {
                const TKvColumn &col = rows.Column(c);
                const bool isNull = col.IsNull(r);
                // Any nonzero flag reads back as null. An empty non-null text still writes its
                // flag followed by an empty array.
                s << quint8(isNull ? 1 : 0);
                if (isNull)
                    continue;
                switch (col.Storage()) {
                case TKvStorage::Int: s << qint64(col.Int(r)); break;
                case TKvStorage::Float: s << col.Float(r); break;
                case TKvStorage::Bytes: s << col.Bytes(r).toByteArray(); break;
                }
            }
        }
        return out;
    }
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("KvDataSet"));
    w.writeStartElement(QStringLiteral("Fields"));
    for (const TKvFieldDef &f : fields) {
        // A name XML cannot hold would write a document that no reader loads back.
        if (!IsXmlText(f.Name))
            RaiseErrorFmt(QStringLiteral("O nome do campo '%s' não pode ser gravado em XML."), {f.Name});
        w.writeEmptyElement(QStringLiteral("Field"));
        w.writeAttribute(QStringLiteral("Name"), f.Name);
        w.writeAttribute(QStringLiteral("Type"), KvFieldTypeName(f.DataType));
        w.writeAttribute(QStringLiteral("Size"), QString::number(f.Size));
        w.writeAttribute(QStringLiteral("Required"), f.Required ? QStringLiteral("1") : QStringLiteral("0"));
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("Rows"));
    for (qint64 r = 0; r < rows.RowCount(); ++r) {
        w.writeStartElement(QStringLiteral("Row"));
        for (int c = 0; c < rows.ColumnCount(); ++c) {
            const TKvColumn &col = rows.Column(c);
            if (col.IsNull(r)) {
                w.writeEmptyElement(QStringLiteral("V"));
                w.writeAttribute(QStringLiteral("Null"), QStringLiteral("1"));
                continue;
            }
            w.writeStartElement(QStringLiteral("V"));
            switch (col.Storage()) {
            case TKvStorage::Int: w.writeCharacters(QString::number(col.Int(r))); break;
            // 17 significant digits bring the double back as the same value.
            case TKvStorage::Float: w.writeCharacters(QString::number(col.Float(r), 'g', 17)); break;
            case TKvStorage::Bytes: {
                const QByteArray v = col.Bytes(r).toByteArray();
                // Bytes that XML cannot carry (binary data, control characters) go as base64.
                bool plain = fields[size_t(c)].DataType != TKvFieldType::ftBlob;
                for (char ch : v)
                    plain = plain && (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r');
                if (plain) {
                    const QString text = QString::fromUtf8(v);
                    plain = text.toUtf8() == v && IsXmlText(text);
                }
                if (plain) {
                    w.writeCharacters(QString::fromUtf8(v));
                } else {
                    // The attribute is written before the characters, while the start tag is still
                    // open.
                    w.writeAttribute(QStringLiteral("Enc"), QStringLiteral("base64"));
                    w.writeCharacters(QString::fromLatin1(v.toBase64()));
                }
                break;
            }
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

TKvDataPacket KvReadDataPacket(const QByteArray &data)
{
    const QString invalid = QStringLiteral("Formato de dados inválido.");
    std::vector<TKvFieldDef> defs;
    TKvColumnStore store;

    if (data.startsWith(kMagic)) {
        QDataStream s(data);
        s.setVersion(QDataStream::Qt_6_0);
        s.skipRawData(int(sizeof kMagic - 1));
        qint32 fieldCount = 0;
        s >> fieldCount;
        // No fields with a row count would loop over rows that read nothing.
        if (fieldCount <= 0 || fieldCount > 100000)
            RaiseError(invalid);
        for (qint32 i = 0; i < fieldCount; ++i) {
            TKvFieldDef d;
            QString type;
            qint32 size = 0;
            s >> d.Name >> type >> size >> d.Required;
            d.DataType = KvFieldTypeFromName(type);
            d.Size = size;
            // Checked after each field, so a truncated header stops here.
            if (s.status() != QDataStream::Ok || IsUnknownTypeName(type))
                RaiseError(invalid);
            defs.push_back(d);
        }
        std::vector<TKvStorage> storages;
        for (const auto &d : defs)
            storages.push_back(KvStorageOf(d.DataType));
        store.Reset(storages);
        qint64 rows = 0;
        s >> rows;
        // A negative count is rejected here. A count larger than the data is caught once the
        // stream runs out.
        if (rows < 0)
            RaiseError(invalid);
        // A failed read ends the loop after its row, and the check below then rejects the data.
        for (qint64 r = 0; r < rows && s.status() == QDataStream::Ok; ++r) {
            for (int c = 0; c < store.ColumnCount(); ++c) {
                TKvColumn &col = store.Column(c);
                quint8 isNull = 0;
                s >> isNull;
                if (isNull) {
                    col.AppendNull();
                    continue;
                }
                switch (col.Storage()) {
                case TKvStorage::Int: {
                    qint64 v = 0;
                    s >> v;
                    col.AppendInt(v);
                    break;
                }
                case TKvStorage::Float: {
                    double v = 0;
                    s >> v;
                    col.AppendFloat(v);
                    break;
                }
                case TKvStorage::Bytes: {
                    QByteArray v;
                    s >> v;
                    col.AppendBytes(v.constData(), v.size());
                    break;
                }
                }
            }
            // Every column got exactly one cell for this row, so the columns stay of equal length.
            store.CommitRow();
        }
        // Bytes after the last row are values no field holds.
        if (s.status() != QDataStream::Ok || !s.atEnd())
            RaiseError(invalid);
    } else {
        // Exactly the shape the writer gives: a value outside a row or a row outside the rows
        // would leave fields that index columns the rows do not have.
        QXmlStreamReader x(data);
        // Checks the condition and the reader's own error state at once.
        const auto expect = [&](bool ok) {
            if (!ok || x.hasError())
                RaiseError(invalid);
        };
        expect(x.readNextStartElement() && x.name() == u"KvDataSet");
        expect(x.readNextStartElement() && x.name() == u"Fields");
        // Returns false at the end element of Fields, which ends the loop.
        while (x.readNextStartElement()) {
            expect(x.name() == u"Field");
            const QXmlStreamAttributes at = x.attributes();
            TKvFieldDef d;
            bool sizeOk = false;
            d.Name = at.value(QStringLiteral("Name")).toString();
            const QString type = at.value(QStringLiteral("Type")).toString();
            d.DataType = KvFieldTypeFromName(type);
            d.Size = at.value(QStringLiteral("Size")).toInt(&sizeOk);
            // Only "1" marks a field as required; a missing attribute means not required.
            d.Required = at.value(QStringLiteral("Required")) == u"1";
            expect(sizeOk && !IsUnknownTypeName(type));
            defs.push_back(d);
            // The Field element must be empty: any text or child before its end is rejected.
            x.readNext();
            expect(x.isEndElement());
        }
        // At least one field is required, as in the binary form.
        expect(!defs.empty());
        std::vector<TKvStorage> storages;
        for (const auto &d : defs)
            storages.push_back(KvStorageOf(d.DataType));
        store.Reset(storages);
        expect(x.readNextStartElement() && x.name() == u"Rows");
        while (x.readNextStartElement()) {
            expect(x.name() == u"Row");
            int column = 0;
            while (x.readNextStartElement()) {
                // A row with more values than fields is rejected.
                expect(x.name() == u"V" && column < store.ColumnCount());
                TKvColumn &col = store.Column(column++);
                // Attributes are read first because readElementText moves past the element.
                const bool isNull = x.attributes().value(QStringLiteral("Null")) == u"1";
                const bool b64 = x.attributes().value(QStringLiteral("Enc")) == u"base64";
                const QString text = x.readElementText();
                expect(!x.hasError());
                if (isNull) {
                    col.AppendNull();
                    continue;
                }
                bool ok = true;
                switch (col.Storage()) {
                // Empty or non-numeric text fails the conversion and is rejected below.
                case TKvStorage::Int: col.AppendInt(text.toLongLong(&ok)); break;
                case TKvStorage::Float: col.AppendFloat(text.toDouble(&ok)); break;
                case TKvStorage::Bytes: {
                    const QByteArray v = b64 ? QByteArray::fromBase64(text.toLatin1()) : text.toUtf8();
                    col.AppendBytes(v.constData(), v.size());
                    break;
                }
                }
                expect(ok);
            }
            expect(!x.hasError());
            // Values missing at the end of a row become null: a Row with one V under three fields
            // gets two null cells.
            for (; column < store.ColumnCount(); ++column)
                store.Column(column).AppendNull();
            store.CommitRow();
        }
        expect(!x.hasError());
        // After the rows only the end of the data set.
        expect(!x.readNextStartElement());
        // Only end tags, text or other non-element tokens may follow.
        while (!x.atEnd()) {
            x.readNext();
            expect(!x.isStartElement());
        }
        expect(!x.hasError());
    }

    // Whatever the order of the elements, each field must have a column holding every row:
    // a data set's fields index these columns without checking.
    bool whole = qsizetype(defs.size()) == store.ColumnCount();
    for (int c = 0; whole && c < store.ColumnCount(); ++c)
        whole = store.Column(c).Size() == store.RowCount();
    if (!whole)
        RaiseError(invalid);

    // The definitions and rows are moved into the result, not copied.
    return TKvDataPacket{std::move(defs), std::move(store)};
}
