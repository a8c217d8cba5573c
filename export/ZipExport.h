#pragma once
// The export delivered as one ZIP file per company: `<CNPJ>_<AAAAMMDD>_<AAAAMMDD>.zip` in the
// root (the CNPJ upper-cased, trimmed, 14 characters with leading zeros), holding the company's
// folder tree as the folder export writes it (state and category folders at the top: the
// archive's name already says the company), with `manifesto.csv` (one line per file, with its
// SHA-256) and `resumo.txt` beside them.
#include "export/XmlExport.h"

#include <QMap>
#include <map>
#include <memory>
#include <mutex>

class TZipEmpresa;

// Takes the folders and files the runs would make under root/<CNPJ>/ and streams them into
// that company's archive. The archives take their names only in Concluir; destroyed before,
// they leave nothing behind.
class TZipPorEmpresa {
public:
    TZipPorEmpresa(const QString &root, const TExportParams &params);
    ~TZipPorEmpresa();
    TZipPorEmpresa(const TZipPorEmpresa &) = delete;
    TZipPorEmpresa &operator=(const TZipPorEmpresa &) = delete;

    // `base` with its folder and file writers replaced by this object's.
    TExportTools Tools(const TExportTools &base);

    bool CriarPasta(const QString &path);
    qint64 GravarArquivo(const QString &path, const QByteArray &bytes);

    // Adds the manifest and the summary (with the run's documents without protocol in the
    // company's folders) to each archive and names it; the archives' paths.
    QStringList Concluir(const TExportStats &stats);

    // Where a path of the folder export lands: "<archive>/<path inside it>".
    QString Lugar(const QString &path) const;

private:
    TZipEmpresa &Empresa(const QString &path, QString &entry);
    // The company's folder name of a path under the root; `entry` receives the rest.
    QString Dividir(const QString &path, QString &entry) const;

    QString m_root;
    TExportParams m_params;
    QString m_layout;
    std::mutex m_lock;
    std::map<QString, std::unique_ptr<TZipEmpresa>> m_empresas;
    QStringList m_ordem;
};

// ExportarXml into one ZIP per company; `arquivos` receives the archives' paths and `lugares`,
// when given, each category folder's place in them ("<archive>/<state>/<category>").
TExportStats ExportarXmlCompactado(const TExportTools &tools, const QString &root, const TExportParams &params,
                                   TUserFeedback &feedback, const std::function<void()> &afterRun = {},
                                   QStringList *arquivos = nullptr, QMap<QString, QString> *lugares = nullptr);

// The text of the first element `name` (with or without a namespace prefix) of a stored
// document's bytes; empty when there is none.
QByteArray KvElementText(const QByteArray &document, QByteArrayView name);
