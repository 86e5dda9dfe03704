// The examples of README.md, read from it when the tests run, so that the
// README and the tests cannot drift apart: the complete JSON of a manifest and
// every command line of the command-line section.
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace readme {

inline QString Texto()
{
    QFile f(QString::fromUtf8(KARVO_SOURCE_DIR) + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The indented blocks (four spaces) of the README, without the indentation.
inline QStringList Blocos()
{
    QStringList blocos;
    QStringList atual;
    const auto fechar = [&] {
        while (!atual.isEmpty() && atual.last().trimmed().isEmpty())
            atual.removeLast();
        if (!atual.isEmpty())
            blocos << atual.join(u'\n');
        atual.clear();
    };
    for (const QString& linha : Texto().split(u'\n')) {
        if (linha.startsWith(QStringLiteral("    ")))
            atual << linha.mid(4);
        else if (linha.trimmed().isEmpty() && !atual.isEmpty())
            atual << QString();
        else
            fechar();
    }
    fechar();
    return blocos;
}

// The JSON example of a manifest: the indented block that is a JSON object.
inline QByteArray ExemploJson()
{
    for (const QString& bloco : Blocos()) {
        if (bloco.startsWith(u'{'))
            return bloco.toUtf8();
    }
    return {};
}

// The JSON example of the ERP section: the last indented block that is a JSON object.
inline QByteArray ExemploJsonErp()
{
    QByteArray ultimo;
    for (const QString& bloco : Blocos()) {
        if (bloco.startsWith(u'{'))
            ultimo = bloco.toUtf8();
    }
    return ultimo;
}

// One command line of the README, split as a shell would, its comment removed.
struct TLinha
{
    QString Texto;
    QStringList Argumentos; // after "karvo-mdfe"
    QString Redirecao;      // the file after ">", if any

    QString Comando() const { return Argumentos.value(0); }
    // "banco criar", "evento pagamento": the command and its first word when it takes one.
    // The ERP forms of enviar and exportar are named by their option:
    // "enviar --pendentes", "exportar --periodo"; the contingency emission
    // "enviar --contingencia".
    QString Nome() const
    {
        if (Comando() == QStringLiteral("banco") || Comando() == QStringLiteral("evento"))
            return Comando() + u' ' + Argumentos.value(1);
        for (const QString& opcao :
             {QStringLiteral("--pendentes"), QStringLiteral("--periodo"), QStringLiteral("--contingencia")})
            if (Argumentos.contains(opcao))
                return Comando() + u' ' + opcao;
        return Comando();
    }
};

// Splits a line on blanks, keeping double-quoted texts whole; a "#" that
// starts a word begins the comment. Optional parts "[...]" are taken as
// written (the brackets removed) and "A|B|C" choices take the first.
inline TLinha Analisar(const QString& aLinha)
{
    TLinha l;
    l.Texto = aLinha;
    QStringList palavras;
    QString palavra;
    bool aspas = false;
    bool tem = false;
    for (qsizetype i = 0; i < aLinha.size(); ++i) {
        const QChar c = aLinha[i];
        if (c == u'"') {
            aspas = !aspas;
            tem = true;
        } else if (!aspas && c.isSpace()) {
            if (tem)
                palavras << palavra;
            palavra.clear();
            tem = false;
        } else if (!aspas && c == u'#' && !tem) {
            break;
        } else if (!aspas && (c == u'[' || c == u']')) {
            continue;
        } else {
            palavra += c;
            tem = true;
        }
    }
    if (tem)
        palavras << palavra;
    if (palavras.value(0) == QStringLiteral("karvo-mdfe"))
        palavras.removeFirst();
    for (qsizetype i = 0; i < palavras.size(); ++i) {
        if (palavras[i] == QStringLiteral(">")) {
            l.Redirecao = palavras.value(i + 1);
            break;
        }
        QString p = palavras[i];
        if (p.contains(u'|') && !p.startsWith(u'-'))
            p = p.section(u'|', 0, 0);
        l.Argumentos << p;
    }
    return l;
}

// Every "karvo-mdfe ..." line of the indented blocks, in the README's order.
inline QList<TLinha> LinhasDeComando()
{
    QList<TLinha> linhas;
    for (const QString& bloco : Blocos()) {
        for (const QString& linha : bloco.split(u'\n')) {
            if (linha.startsWith(QStringLiteral("karvo-mdfe ")))
                linhas << Analisar(linha);
        }
    }
    return linhas;
}

// Commands of the README run by tst_cli_documentos (documents, no company)
// and by tst_cli_emissao (a company and the tax administration).
inline const QStringList& ComandosDeDocumento()
{
    static const QStringList c = {QStringLiteral("banco criar"),     QStringLiteral("banco backup"),
                                  QStringLiteral("banco restaurar"), QStringLiteral("ler"),
                                  QStringLiteral("gerar"),           QStringLiteral("assinar"),
                                  QStringLiteral("verificar"),       QStringLiteral("validar"),
                                  QStringLiteral("damdfe"),          QStringLiteral("evento-pdf")};
    return c;
}
inline const QStringList& ComandosDeEmpresa()
{
    static const QStringList c = {
        QStringLiteral("listar"),    QStringLiteral("status"),   QStringLiteral("enviar --contingencia"),
        QStringLiteral("enviar"),    QStringLiteral("cancelar"), QStringLiteral("encerrar"),
        QStringLiteral("consultar"), QStringLiteral("exportar")};
    return c;
}

// The event subcommands of the README, run by tst_cli_eventos.
inline const QStringList& ComandosDeEvento()
{
    static const QStringList c = {
        QStringLiteral("evento incluir-condutor"),  QStringLiteral("evento incluir-dfe"),
        QStringLiteral("evento pagamento"),         QStringLiteral("evento alterar-pagamento"),
        QStringLiteral("evento confirmar-servico"), QStringLiteral("evento encerrar-terceiro")};
    return c;
}

// The JSON example of the events section: the indented block that starts
// with the trips of a payment.
inline QByteArray ExemploJsonPagamento()
{
    for (const QString& bloco : Blocos()) {
        if (bloco.startsWith(u'{') && bloco.contains(QStringLiteral("\"infViagens\"")))
            return bloco.toUtf8();
    }
    return {};
}

// Commands of the ERP section, run by tst_cli_erp.
inline const QStringList& ComandosErp()
{
    static const QStringList c = {QStringLiteral("importar"), QStringLiteral("enviar --pendentes"),
                                  QStringLiteral("nao-encerrados"), QStringLiteral("exportar --periodo"),
                                  QStringLiteral("distribuicao")};
    return c;
}

} // namespace readme
