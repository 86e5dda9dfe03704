#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include "cli/TComandoCli.h"
#include "data/EKarvoDataException.h"
#include "data/TCriadorBanco.h"
#include "data/TProtecaoDados.h"

using namespace Qt::Literals::StringLiterals;

namespace {

int Criar(TContextoCli& aContexto, const QCommandLineParser& aParser)
{
    const QString home = aContexto.PastaAplicacao();
    if (!QFileInfo(home).isDir())
        throw EKarvoDataException(u"A pasta da aplicação \"%1\" não existe."_s.arg(home));
    TParametrosBanco destino;
    destino.Banco = QDir(home).absoluteFilePath(u"bd.fdb"_s);
    TCriadorBanco::Criar(destino, aParser.isSet(u"substituir"_s),
                         [&](const QString& aMensagem) { aContexto.Progresso(aMensagem); });
    aContexto.Sucesso(u"Banco de dados criado: %1"_s.arg(destino.Banco), {{u"banco"_s, destino.Banco}});
    return 0;
}

// Reads a password on stdin and prints the protected form to put in SENHA
// of the section BANCO; the clear text is never echoed nor logged.
int ProtegerSenha(TContextoCli& aContexto)
{
    QTextStream entrada(stdin);
    const QString senha = entrada.readLine();
    if (senha.isEmpty())
        throw EKarvoDataException(u"Informe a senha na entrada padrão."_s);
    const TProtecaoDados protecao;
    const QString protegida = protecao.Proteger(senha);
    aContexto.Sucesso(protegida, {{u"senha"_s, protegida}});
    return 0;
}

} // namespace

int CmdBanco(TContextoCli& aContexto)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Banco de dados da aplicação.\n"
        u"  banco criar [--substituir]   cria bd.fdb na pasta da aplicação\n"
        u"  banco proteger-senha         lê uma senha e mostra a forma protegida"_s);
    TContextoCli::AdicionarOpcoesGlobais(parser);
    parser.addOption({u"substituir"_s, u"Apaga o banco existente e cria outro."_s});
    parser.addPositionalArgument(u"banco"_s, u"O comando."_s);
    parser.addPositionalArgument(u"acao"_s, u"criar | proteger-senha"_s);
    if (!aContexto.Analisar(parser))
        return 2;
    const QStringList posicionais = parser.positionalArguments();
    const QString acao = posicionais.value(1);
    if (posicionais.size() == 2 && acao == u"criar"_s)
        return Criar(aContexto, parser);
    if (posicionais.size() == 2 && acao == u"proteger-senha"_s)
        return ProtegerSenha(aContexto);
    std::fprintf(stderr, "%s\n\n%s",
                 u"Uso: karvo-mdfe banco criar [--home DIR] [--substituir]"_s.toLocal8Bit().constData(),
                 parser.helpText().toLocal8Bit().constData());
    return 2;
}
