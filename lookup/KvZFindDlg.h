#pragma once
// The generic search window over one database table: the user picks a field, a comparison and a
// value, the matching rows show in a grid, and confirming one hands back its values. The last
// choice and the window size are kept per table and user in "<executable>.find".
#include "lookup/KvZFindSearch.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TKvDBGrid;
class TKvZConnection;
class TKvZReadOnlyQuery;

class TKvZFindDlg {
public:
    // Builds the window; `parent` owns nothing of it but places it.
    explicit TKvZFindDlg(QWidget *parent = nullptr);
    ~TKvZFindDlg();
    TKvZFindDlg(const TKvZFindDlg &) = delete;
    TKvZFindDlg &operator=(const TKvZFindDlg &) = delete;

    TKvZConnection *Connection() const { return m_connection; }
    void SetConnection(TKvZConnection *connection);
    TKvZReadOnlyQuery &DataSet() const { return *m_query; }

    QString TableName() const { return m_search.TableName; }
    void SetTableName(const QString &value) { m_search.TableName = value; }
    QStringList &Joins() { return m_search.Joins; }
    void SetJoins(const QString &text);
    QString Filter() const { return m_search.Filter; }
    void SetFilter(const QString &value) { m_search.Filter = value; }
    QString Order() const { return m_search.Order; }
    void SetOrder(const QString &value) { m_search.Order = value; }
    QString GroupBy() const { return m_search.GroupBy; }
    void SetGroupBy(const QString &value) { m_search.GroupBy = value; }
    TKvZFindFields &Fields() { return m_search.Fields; }
    void SetFields(const TKvZFindFields &fields) { m_search.Fields = fields; }
    QString DefField() const { return m_defField; }
    void SetDefField(const QString &value) { m_defField = value; }
    TKvZFindComp DefComp() const { return m_defComp; }
    void SetDefComp(TKvZFindComp value) { m_defComp = value; }
    QString IniSection() const { return m_iniSection; }
    void SetIniSection(const QString &value) { m_iniSection = value; }
    QString User() const { return m_user; }
    void SetUser(const QString &value) { m_user = value; }
    QString Title() const;
    void SetTitle(const QString &value);
    QString FontName() const;
    void SetFontName(const QString &value);
    int Width() const;
    void SetWidth(int value);
    int Height() const;
    void SetHeight(int value);
    // Normal, upper or lower case typing in the value box.
    enum class TCharCase { ecNormal, ecUpperCase, ecLowerCase };
    TCharCase CharCase() const { return m_charCase; }
    void SetCharCase(TCharCase value) { m_charCase = value; }
    QString Status() const { return m_status; }
    void SetStatus(const QString &value);
    bool FindClick() const { return m_findClick; }
    void SetFindClick(bool value) { m_findClick = value; }

    std::function<void()> OnCad;
    std::function<void()> OnCadProc;
    std::function<void(TKvZFindDlg &sender, QKeyEvent *event)> OnKeyDown;

    TKvZFindField &AddField(const QString &fieldName, TKvFieldType dataType, const QString &displayLabel = QString(),
                            const QString &displayFormat = QString(), int displayWidth = 0,
                            const QString &origin = QString());
    // Raises "Campo não encontrado: '%s'".
    TKvZFindField &FieldByName(const QString &fieldName);

    // True when the user confirmed a row; then every field's Value holds it.
    bool Execute();

    QString BuildSQL(const QString &condition, const QString &ordering, const QString &grouping) const
    {
        return m_search.BuildSQL(condition, ordering, grouping);
    }
    // "<IniSection or TableName>[:<user>]".
    QString SettingsSection() const;
    // Where the settings are kept; beside the executable unless set.
    QString SettingsFile() const { return m_settingsFile; }
    void SetSettingsFile(const QString &path) { m_settingsFile = path; }

    // Runs the search of the value box (the search button, Enter in the value box).
    void Search();
    void ArrangeControls();

    // The window and its controls.
    QDialog *Form() const;
    QComboBox *FieldList() const { return m_fieldList; }
    QComboBox *CompList() const { return m_compList; }
    QLineEdit *ValueEdit() const { return m_valueEdit; }
    QToolButton *FindButton() const { return m_findButton; }
    TKvDBGrid *Grid() const { return m_grid; }
    QPushButton *CadButton() const { return m_cadButton; }
    QPushButton *OkButton() const { return m_okButton; }
    QPushButton *CancelButton() const { return m_cancelButton; }
    QLabel *StatusLine() const { return m_statusLine; }

private:
    class TForm;
    friend class TForm;

    void CheckProperties() const;
    // Index in Fields of the entry chosen in the field list; -1 when none.
    int ChosenField() const;
    void DialogShow();
    void DialogClose(int result);
    void DataSetAfterOpen();
    void ValueBoxFocus(bool entering);

    TKvZFindSearch m_search;
    TKvZConnection *m_connection = nullptr;
    std::unique_ptr<TKvZReadOnlyQuery> m_query;
    QString m_defField;
    TKvZFindComp m_defComp = TKvZFindComp::fcEqual;
    QString m_iniSection;
    QString m_user;
    TCharCase m_charCase = TCharCase::ecNormal;
    QString m_status;
    bool m_findClick = false;
    QString m_settingsFile;
    std::vector<int> m_listedFields;

    TForm *m_form = nullptr;
    QComboBox *m_fieldList = nullptr;
    QComboBox *m_compList = nullptr;
    QLineEdit *m_valueEdit = nullptr;
    QToolButton *m_findButton = nullptr;
    TKvDBGrid *m_grid = nullptr;
    QPushButton *m_cadButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_statusLine = nullptr;
};
