#pragma once
// The program's configuration: an INI file beside the executable, read at every use.
// Section ConfigPadrao holds the defaults shared by every user of the computer, section
// "Usuario:<login>" the current user's own values, section ProgGps one address.
#include "config/KvConfig.h"
#include "platform/IniFile.h"

#include <QString>

class TConfigLocal : public TKvConfig {
public:
    explicit TConfigLocal(const QString &iniPath);

    const QString &FileName() const { return m_ini.FileName(); }

    // "Usuario:" + CurrentUserName(); raises when the user name cannot be found.
    QString SectionName() const;

    QString ProgGpsEndereco() const;
    void SetProgGpsEndereco(const QString &value);

    // The user's Internet proxy as "host:port" (port 80 when missing), empty when none.
    QString ProxyEndereco() const;
    // Writing "host[:port]" enables the proxy; an empty host disables it.
    void SetProxyEndereco(const QString &value);

    QString SQLServidorPadrao() const;
    void SetSQLServidorPadrao(const QString &value);
    QString SQLBancoPadrao() const;
    void SetSQLBancoPadrao(const QString &value);
    int SQLPortaPadrao() const;
    void SetSQLPortaPadrao(int value);
    QString SQLUsuarioPadrao() const;
    void SetSQLUsuarioPadrao(const QString &value);
    QString SQLSenhaPadrao() const;
    void SetSQLSenhaPadrao(const QString &value);
    QString SQLLayoutPadrao() const;
    void SetSQLLayoutPadrao(const QString &value);
    // Sessions a report or an export may read on at once; 1 reads its statements one after the
    // other on the task's own connection. Absent, empty or not a number: 3; below 1: 1.
    int SQLConexoesParalelas() const;
    void SetSQLConexoesParalelas(int value);
    // The client protocol's compression on every session: it costs the server's CPU and pays
    // only on a slow link. Absent: off; as the INI's booleans, any number but 0 is on.
    bool SQLCompressao() const;
    void SetSQLCompressao(bool value);
    // The CFOP the fiscal summary books a BP-e under when its message carries none. Empty by
    // default: the summary then shows it blank.
    QString CFOPPadrao() const;
    void SetCFOPPadrao(const QString &value);
    QString SQLLeituraServidorPadrao() const;
    void SetSQLLeituraServidorPadrao(const QString &value);
    QString SQLLeituraBancoPadrao() const;
    void SetSQLLeituraBancoPadrao(const QString &value);
    int SQLLeituraPortaPadrao() const;
    void SetSQLLeituraPortaPadrao(int value);
    QString SQLLeituraUsuarioPadrao() const;
    void SetSQLLeituraUsuarioPadrao(const QString &value);
    QString SQLLeituraSenhaPadrao() const;
    void SetSQLLeituraSenhaPadrao(const QString &value);

    // The user's values: an absent key reads as its Padrao value (a present empty one reads
    // empty); a password falls back whenever it decodes to empty.
    QString SQLServidor() const;
    void SetSQLServidor(const QString &value);
    QString SQLBanco() const;
    void SetSQLBanco(const QString &value);
    int SQLPorta() const;
    void SetSQLPorta(int value);
    QString SQLUsuario() const;
    void SetSQLUsuario(const QString &value);
    QString SQLSenha() const;
    void SetSQLSenha(const QString &value);
    QString SQLMonitor() const;
    void SetSQLMonitor(const QString &value);
    QString SQLLeituraServidor() const;
    void SetSQLLeituraServidor(const QString &value);
    QString SQLLeituraBanco() const;
    void SetSQLLeituraBanco(const QString &value);
    int SQLLeituraPorta() const;
    void SetSQLLeituraPorta(int value);
    QString SQLLeituraUsuario() const;
    void SetSQLLeituraUsuario(const QString &value);
    QString SQLLeituraSenha() const;
    void SetSQLLeituraSenha(const QString &value);

    // Passwords are stored as the upper-case hexadecimal text of their Windows-1252 bytes.
    // Decoding accepts lower case, ignores the last character of an odd length and stops at the
    // first pair that is not two hexadecimal digits, keeping what was decoded before it.
    static QString EncodePassword(const QString &password);
    static QString DecodePassword(const QString &stored);

protected:
    void DoReadString(const QString &ident, const QString &defValue, QString &value) const override;
    void DoWriteString(const QString &ident, const QString &value) override;

private:
    QString ReadPadrao(const QString &ident) const;
    void WritePadrao(const QString &ident, const QString &value);
    QString ReadUserPassword(const QString &ident, const QString &padraoIdent) const;

    TIniFile m_ini;
};

// The INI path for an executable: its extension replaced by ".ini", or ".ini" added when it has
// none ("/opt/tarpon/Tarpon" gives "/opt/tarpon/Tarpon.ini").
QString ConfigLocalDefaultPath(const QString &exePath);

// Sets the file of the process's configuration; the program calls it before anything reads it.
void ConfigLocalInit(const QString &iniPath);
// The process's configuration; created on first use over ConfigLocalDefaultPath of the
// application's executable when ConfigLocalInit was not called.
TConfigLocal &ConfigLocal();
// Releases it (program exit, tests); the next ConfigLocal() creates it again.
void ConfigLocalRelease();
