/*
 * Keeps the program's local settings in an ini file, in a "ConfigPadrao" section of defaults and a
 * section for each user named after the current user, where the user's values are read with the
 * matching default as fallback. Passwords are stored as upper-case hex of their ANSI bytes and
 * decoded on read. The proxy address lives in the system's internet settings instead of the ini.
 * One process-wide instance is made on first use at the ini beside the executable, or by
 * ConfigLocalInit with a given path, and ConfigLocalRelease destroys it.
 */
#include "config/ConfigLocal.h"
#include "db/KvPartedRead.h"

#include "platform/AnsiCodePage.h"
#include "platform/InternetSettings.h"
#include "platform/RegionalText.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

namespace {

// Section name of the defaults; it is not tied to a user, so every user of the same ini reads the
// same values here.
const QString kPadrao = QStringLiteral("ConfigPadrao");
const QString kProgGps = QStringLiteral("ProgGps");
const QString kProxyServer = QStringLiteral("ProxyServer");
const QString kProxyEnable = QStringLiteral("ProxyEnable");

// Value of one hex digit in either case, or -1 for any other character, which ends
// DecodePassword's loop.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

} // namespace

TConfigLocal::TConfigLocal(const QString &iniPath) : m_ini(iniPath) {}

QString TConfigLocal::SectionName() const
{
    // Each user gets their own section: user "op1" reads and writes under "Usuario:op1".
    return QStringLiteral("Usuario:") + CurrentUserName();
}

// DoReadString and DoWriteString route the per-user reads and writes into the current user's
// section.
void TConfigLocal::DoReadString(const QString &ident, const QString &defValue, QString &value) const
{
    value = m_ini.ReadString(SectionName(), ident, defValue);
}

void TConfigLocal::DoWriteString(const QString &ident, const QString &value)
{
    m_ini.WriteString(SectionName(), ident, value);
}

QString TConfigLocal::EncodePassword(const QString &password)
{
    // For example "ab" becomes the bytes 0x61 0x62 and is stored as "6162".
    return QString::fromLatin1(AnsiEncode(password).toHex().toUpper());
}

QString TConfigLocal::DecodePassword(const QString &stored)
{
    QByteArray bytes;
    // Takes two characters at a time. A trailing odd character is dropped and the first pair with
    // a non-hex character stops the decode, keeping the bytes before it: "6162Z" gives "ab", and
    // an empty value or one starting with a non-hex character gives an empty password.
    for (qsizetype i = 0; i + 1 < stored.size(); i += 2) {
        const int hi = HexDigit(stored.at(i));
        const int lo = HexDigit(stored.at(i + 1));
        if (hi < 0 || lo < 0)
            break;
        bytes += char(hi * 16 + lo);
    }
    return AnsiDecode(bytes);
}

QString TConfigLocal::ReadPadrao(const QString &ident) const
{
    return m_ini.ReadString(kPadrao, ident);
}

void TConfigLocal::WritePadrao(const QString &ident, const QString &value)
{
    m_ini.WriteString(kPadrao, ident, value);
}

QString TConfigLocal::ReadUserPassword(const QString &ident, const QString &padraoIdent) const
{
    // A user password that decodes to empty falls back to the default's, so a user cannot blank
    // out a default password.
    const QString own = DecodePassword(ReadString(ident));
    return own.isEmpty() ? DecodePassword(ReadPadrao(padraoIdent)) : own;
}

QString TConfigLocal::ProgGpsEndereco() const
{
    return m_ini.ReadString(kProgGps, QStringLiteral("Endereco"));
}

void TConfigLocal::SetProgGpsEndereco(const QString &value)
{
    m_ini.WriteString(kProgGps, QStringLiteral("Endereco"), value);
}

// The server value is split at its first colon: "proxy:8080" gives "proxy:8080", "proxy" gives
// "proxy:80", and an unreadable port also becomes 80. An unopenable key, a missing value or an
// empty host (":8080") gives an empty address.
QString TConfigLocal::ProxyEndereco() const
{
    TInternetSettings key;
    if (!key.Open(false))
        return QString();
    QString host;
    int port = 80;
    if (const auto server = key.ReadText(kProxyServer)) {
        const qsizetype colon = server->indexOf(u':');
        host = server->left(colon);
        if (colon >= 0)
            port = Regional::ParseInt(server->mid(colon + 1)).value_or(80);
    }
    // Read as the system does, though it does not change the address.
    (void)key.ReadFlag(kProxyEnable);
    return host.isEmpty() ? QString() : host + u':' + QString::number(port);
}

void TConfigLocal::SetProxyEndereco(const QString &value)
{
    // With no colon or an unreadable port the port is 0, so "proxy" is stored as "proxy:0".
    const qsizetype colon = value.indexOf(u':');
    const QString host = value.left(colon);
    const int port = colon >= 0 ? Regional::ParseInt(value.mid(colon + 1)).value_or(0) : 0;
    TInternetSettings key;
    // The key is opened for writing; if that fails nothing is written or announced.
    if (!key.Open(true))
        return;
    // The blank test uses the trimmed host but the host is written untrimmed. A blank host clears
    // the server and turns the flag off.
    if (!host.trimmed().isEmpty()) {
        key.WriteText(kProxyServer, host + u':' + QString::number(port));
        key.WriteInteger(kProxyEnable, 1);
    } else {
        key.WriteText(kProxyServer, QString());
        key.WriteInteger(kProxyEnable, 0);
    }
    // Runs after both branches, so clearing the proxy is announced as well as setting it.
    TInternetSettings::NotifyChanged();
}

// ConfigPadrao
QString TConfigLocal::SQLServidorPadrao() const
{
    return ReadPadrao(QStringLiteral("SQLServidorPadrao"));
}
void TConfigLocal::SetSQLServidorPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLServidorPadrao"), value);
}
QString TConfigLocal::SQLBancoPadrao() const
{
    return ReadPadrao(QStringLiteral("SQLBancoPadrao"));
}
void TConfigLocal::SetSQLBancoPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLBancoPadrao"), value);
}
int TConfigLocal::SQLPortaPadrao() const
{
    // Reads 0 when the key is absent; the user's SQLPorta falls back to this.
    return m_ini.ReadInteger(kPadrao, QStringLiteral("SQLPortaPadrao"), 0);
}
void TConfigLocal::SetSQLPortaPadrao(int value)
{
    m_ini.WriteInteger(kPadrao, QStringLiteral("SQLPortaPadrao"), value);
}
QString TConfigLocal::SQLUsuarioPadrao() const
{
    return ReadPadrao(QStringLiteral("SQLUsuarioPadrao"));
}
void TConfigLocal::SetSQLUsuarioPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLUsuarioPadrao"), value);
}
QString TConfigLocal::SQLSenhaPadrao() const
{
    return DecodePassword(ReadPadrao(QStringLiteral("SQLSenhaPadrao")));
}
void TConfigLocal::SetSQLSenhaPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLSenhaPadrao"), EncodePassword(value));
}
QString TConfigLocal::SQLLayoutPadrao() const
{
    return ReadPadrao(QStringLiteral("SQLLayoutPadrao"));
}
void TConfigLocal::SetSQLLayoutPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLLayoutPadrao"), value);
}
int TConfigLocal::SQLConexoesParalelas() const
{
    // More than a run may open reads as the most it may.
    return KvSessoesPermitidas(m_ini.ReadInteger(kPadrao, QStringLiteral("SQLConexoesParalelas"), 3));
}
void TConfigLocal::SetSQLConexoesParalelas(int value)
{
    // Written as given; only the read applies the limit.
    m_ini.WriteInteger(kPadrao, QStringLiteral("SQLConexoesParalelas"), value);
}
bool TConfigLocal::SQLCompressao() const
{
    // Stored as 1 or 0; any non-zero number reads as true.
    return m_ini.ReadInteger(kPadrao, QStringLiteral("SQLCompressao"), 0) != 0;
}
void TConfigLocal::SetSQLCompressao(bool value)
{
    m_ini.WriteInteger(kPadrao, QStringLiteral("SQLCompressao"), value ? 1 : 0);
}
QString TConfigLocal::CFOPPadrao() const
{
    // Trimmed only on read; the setter stores the value as given.
    return ReadPadrao(QStringLiteral("CFOPPadrao")).trimmed();
}
void TConfigLocal::SetCFOPPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("CFOPPadrao"), value);
}
QString TConfigLocal::SQLLeituraServidorPadrao() const
{
    return ReadPadrao(QStringLiteral("SQLLeituraServidorPadrao"));
}
void TConfigLocal::SetSQLLeituraServidorPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLLeituraServidorPadrao"), value);
}
QString TConfigLocal::SQLLeituraBancoPadrao() const
{
    return ReadPadrao(QStringLiteral("SQLLeituraBancoPadrao"));
}
void TConfigLocal::SetSQLLeituraBancoPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLLeituraBancoPadrao"), value);
}
int TConfigLocal::SQLLeituraPortaPadrao() const
{
    return m_ini.ReadInteger(kPadrao, QStringLiteral("SQLLeituraPortaPadrao"), 0);
}
void TConfigLocal::SetSQLLeituraPortaPadrao(int value)
{
    m_ini.WriteInteger(kPadrao, QStringLiteral("SQLLeituraPortaPadrao"), value);
}
QString TConfigLocal::SQLLeituraUsuarioPadrao() const
{
    return ReadPadrao(QStringLiteral("SQLLeituraUsuarioPadrao"));
}
void TConfigLocal::SetSQLLeituraUsuarioPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLLeituraUsuarioPadrao"), value);
}
QString TConfigLocal::SQLLeituraSenhaPadrao() const
{
    return DecodePassword(ReadPadrao(QStringLiteral("SQLLeituraSenhaPadrao")));
}
void TConfigLocal::SetSQLLeituraSenhaPadrao(const QString &value)
{
    WritePadrao(QStringLiteral("SQLLeituraSenhaPadrao"), EncodePassword(value));
}

// The user's section
QString TConfigLocal::SQLServidor() const
{
    // The user's own value when present, otherwise the shared default from ConfigPadrao.
    return ReadString(QStringLiteral("SQLServidor"), SQLServidorPadrao());
}
void TConfigLocal::SetSQLServidor(const QString &value)
{
    WriteString(QStringLiteral("SQLServidor"), value);
}
QString TConfigLocal::SQLBanco() const
{
    return ReadString(QStringLiteral("SQLBanco"), SQLBancoPadrao());
}
void TConfigLocal::SetSQLBanco(const QString &value)
{
    WriteString(QStringLiteral("SQLBanco"), value);
}
int TConfigLocal::SQLPorta() const
{
    return ReadInteger(QStringLiteral("SQLPorta"), SQLPortaPadrao());
}
void TConfigLocal::SetSQLPorta(int value)
{
    WriteInteger(QStringLiteral("SQLPorta"), value);
}
QString TConfigLocal::SQLUsuario() const
{
    return ReadString(QStringLiteral("SQLUsuario"), SQLUsuarioPadrao());
}
void TConfigLocal::SetSQLUsuario(const QString &value)
{
    WriteString(QStringLiteral("SQLUsuario"), value);
}
QString TConfigLocal::SQLSenha() const
{
    // Goes through ReadUserPassword, which decodes the stored hex and falls back to the default
    // password when the result is empty.
    return ReadUserPassword(QStringLiteral("SQLSenha"), QStringLiteral("SQLSenhaPadrao"));
}
void TConfigLocal::SetSQLSenha(const QString &value)
{
    // Stored encoded like the defaults' passwords, so ReadUserPassword can decode either one.
    WriteString(QStringLiteral("SQLSenha"), EncodePassword(value));
}
QString TConfigLocal::SQLMonitor() const
{
    // Unlike the other user values, this has no shared default and reads as empty when absent.
    return ReadString(QStringLiteral("SQLMonitor"), QString());
}
void TConfigLocal::SetSQLMonitor(const QString &value)
{
    WriteString(QStringLiteral("SQLMonitor"), value);
}
QString TConfigLocal::SQLLeituraServidor() const
{
    return ReadString(QStringLiteral("SQLLeituraServidor"), SQLLeituraServidorPadrao());
}
void TConfigLocal::SetSQLLeituraServidor(const QString &value)
{
    WriteString(QStringLiteral("SQLLeituraServidor"), value);
}
QString TConfigLocal::SQLLeituraBanco() const
{
    return ReadString(QStringLiteral("SQLLeituraBanco"), SQLLeituraBancoPadrao());
}
void TConfigLocal::SetSQLLeituraBanco(const QString &value)
{
    WriteString(QStringLiteral("SQLLeituraBanco"), value);
}
int TConfigLocal::SQLLeituraPorta() const
{
    return ReadInteger(QStringLiteral("SQLLeituraPorta"), SQLLeituraPortaPadrao());
}
void TConfigLocal::SetSQLLeituraPorta(int value)
{
    WriteInteger(QStringLiteral("SQLLeituraPorta"), value);
}
QString TConfigLocal::SQLLeituraUsuario() const
{
    return ReadString(QStringLiteral("SQLLeituraUsuario"), SQLLeituraUsuarioPadrao());
}
void TConfigLocal::SetSQLLeituraUsuario(const QString &value)
{
    WriteString(QStringLiteral("SQLLeituraUsuario"), value);
}
QString TConfigLocal::SQLLeituraSenha() const
{
    return ReadUserPassword(QStringLiteral("SQLLeituraSenha"), QStringLiteral("SQLLeituraSenhaPadrao"));
}
void TConfigLocal::SetSQLLeituraSenha(const QString &value)
{
    WriteString(QStringLiteral("SQLLeituraSenha"), EncodePassword(value));
}

// The process's single instance.
namespace {
// Owns the instance that ConfigLocal hands out by reference.
std::unique_ptr<TConfigLocal> g_configLocal;
}

QString ConfigLocalDefaultPath(const QString &exePath)
{
    // For "C:/app/Prog.exe" the name is "Prog.exe", the base "Prog" and the directory "C:/app/",
    // giving "C:/app/Prog.ini". A name with no dot, or whose only dot is its first character,
    // keeps all of it: "prog" gives "prog.ini".
    const QFileInfo info(exePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString dir = exePath.left(exePath.size() - name.size());
    return dir + base + QStringLiteral(".ini");
}

void ConfigLocalInit(const QString &iniPath)
{
    // Replaces any existing instance, so references taken from earlier ConfigLocal calls then
    // point to a destroyed object.
    g_configLocal = std::make_unique<TConfigLocal>(iniPath);
}

TConfigLocal &ConfigLocal()
{
    // Made lazily at the default path if ConfigLocalInit has not run or ConfigLocalRelease has
    // cleared it.
    if (!g_configLocal)
        g_configLocal = std::make_unique<TConfigLocal>(ConfigLocalDefaultPath(QCoreApplication::applicationFilePath()));
    return *g_configLocal;
}

void ConfigLocalRelease()
{
    // The next ConfigLocal call then builds a new instance at the default path, not at any path
    // given earlier to ConfigLocalInit.
    g_configLocal.reset();
}
