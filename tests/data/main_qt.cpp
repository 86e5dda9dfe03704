#include <QCoreApplication>

#include "data/TPastaAplicacao.h"

#include <gtest/gtest.h>

// Qt SQL needs a core application; no GUI is created.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CarregarProvedoresOpenSSL();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
