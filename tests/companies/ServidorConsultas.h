#pragma once

#include <memory>

#include <QString>
#include <QStringList>

class QProcess;

// The local stand-in of the CNPJ, CEP and IBGE services (data/servidor_consultas.py)
// on a free loopback port, started by the constructor and stopped by the
// destructor (by its PID). Each service answers in the case set with Caso.
class TServidorConsultas
{
public:
    TServidorConsultas();
    ~TServidorConsultas();

    bool Ativo() const { return FPorta > 0; }
    int Porta() const { return FPorta; }
    // "http://127.0.0.1:PORT/" followed by aServico and "/".
    QString URL(const QString& aServico) const;
    // aServico answers in aCaso from now on (sucesso, nao-encontrado, limite,
    // malformado, lento, invalido, fechado).
    void Caso(const QString& aServico, const QString& aCaso);
    // Every service back to "sucesso"; the request log emptied.
    void Limpar();
    // The paths requested since the last Limpar.
    QStringList Registro();
    // config.ini lines of section CONSULTAS pointing every lookup here.
    QString ConfigINI() const;

private:
    std::unique_ptr<QProcess> FProcesso;
    int FPorta = 0;
};
