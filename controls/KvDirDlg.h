#pragma once
// Asks for a folder: a path box, a browse button and OK / Cancel. On OK it can check that the
// folder exists and offer to create it; the folder it gives back always ends with a separator.
#include "util/EnumSet.h"

#include <QString>
#include <cstdint>

enum TKvDirOption : std::uint8_t {
    dopValidate,    // check the folder on OK
    dopCreate,      // a missing folder may be created
    dopCreatePrompt // ask before creating it
};
using TKvDirOptions = TEnumSet<TKvDirOption>;

inline constexpr TKvDirOptions kAllDirOptions{dopValidate, dopCreate, dopCreatePrompt};

enum class TKvDirCheck { Accept, Stay };

// The checks of the OK button, on the path box's text. With dopValidate: the text is trimmed
// (written back even when a check fails); empty raises "Pasta inválida."; a missing folder raises
// "A pasta não existe.\r\r<path>" without dopCreate, is offered for creation with dopCreatePrompt
// (No answers Stay, creating nothing), and is created with its missing parents, raising
// "Erro ao criar a pasta.\r\r<path>" when that fails. Without dopValidate: Accept at once.
TKvDirCheck CheckDirOnOk(QString &text, TKvDirOptions options);

// The text with one trailing separator ("/" alone for an empty text).
QString IncludeTrailingSeparator(const QString &path);

class TKvDirDlg {
public:
    TKvDirDlg();

    // Runs the window modally; true when closed with OK, and then Dir holds the path box's text.
    bool Execute();

    QString Dir() const; // always with a trailing separator
    void SetDir(const QString &dir) { m_dir = dir; }
    TKvDirOptions Options() const { return m_options; }
    void SetOptions(TKvDirOptions options) { m_options = options; }
    const QString &Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    const QString &Prompt() const { return m_prompt; }
    void SetPrompt(const QString &prompt) { m_prompt = prompt; }

    // One dialog started from `dir`; on OK `dir` receives Dir. Returns what Execute returned.
    static bool ClassExecute(QString &dir, const QString &title, const QString &prompt, TKvDirOptions options);
    static bool ClassExecute(QString &dir, const QString &title, TKvDirOptions options);
    static bool ClassExecute(QString &dir, const QString &title);
    static bool ClassExecute(QString &dir, TKvDirOptions options);
    static bool ClassExecute(QString &dir);

    static QString DefaultTitle();  // "Pasta"
    static QString DefaultPrompt(); // "Digite o endereço da pasta ou clique em Procurar"

private:
    QString m_dir;
    TKvDirOptions m_options = kAllDirOptions;
    QString m_title;
    QString m_prompt;
};
