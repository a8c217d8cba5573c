#pragma once
// Plain library controls: the standard check box, group box, bitmap button and data source
// under the library's names, so every control on the program's forms is a library class.
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

class TKvCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TKvCheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
    explicit TKvCheckBox(const QString &caption, QWidget *parent = nullptr) : QCheckBox(caption, parent) {}
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
};

class TKvGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TKvGroupBox(QWidget *parent = nullptr) : QGroupBox(parent) {}
    explicit TKvGroupBox(const QString &caption, QWidget *parent = nullptr) : QGroupBox(caption, parent) {}
};

// A push button with an optional small picture left of its caption.
class TKvBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TKvBitBtn(QWidget *parent = nullptr);
    explicit TKvBitBtn(const QString &caption, QWidget *parent = nullptr);

    QPixmap Glyph() const { return m_glyph; }
    // With numGlyphs 2 or more the pixmap holds that many pictures side by side: the first for
    // the enabled button, the second for the disabled one.
    void SetGlyph(const QPixmap &glyph, int numGlyphs = 1);
    void SetGlyph(const QIcon &icon);
    int NumGlyphs() const { return m_numGlyphs; }

private:
    QPixmap m_glyph;
    int m_numGlyphs = 1;
};

// Non-visual link between a data set and the controls that show it.
class TKvDataSource : public QObject {
    Q_OBJECT
public:
    explicit TKvDataSource(QObject *parent = nullptr) : QObject(parent) {}

    QObject *DataSet() const { return m_dataSet; }
    void SetDataSet(QObject *dataSet) { m_dataSet = dataSet; }
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool on) { m_autoEdit = on; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }

private:
    QPointer<QObject> m_dataSet;
    bool m_autoEdit = true;
    bool m_enabled = true;
};
