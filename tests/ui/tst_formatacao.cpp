// Live formatters typed digit by digit into a real text box, and the display
// formatters of stored values.
#include <QLineEdit>
#include <QTest>

#include "ui/TFormatacao.h"
#include "ui/TfrmDefault.h"

using namespace Qt::Literals::StringLiterals;

// Runs each row's mask on a real line edit and compares text and caret after every keystroke. The
// display formatters are plain static functions taking the stored value.
class tst_formatacao : public QObject
{
    Q_OBJECT

private slots:
    void digitoADigito_data();
    void digitoADigito();
    void chaveColada();
    void telefoneEsvaziado();
    void exibicao_data();
    void exibicao();
};

// Registers the mask enum as a metatype, which QTest::addColumn needs so a data column can hold
// it.
Q_DECLARE_METATYPE(TfrmDefault::TMascara)

void tst_formatacao::digitoADigito_data()
{
    QTest::addColumn<TfrmDefault::TMascara>("mascara");
    QTest::addColumn<QString>("digitos");
    // After each digit: the box's text and the caret position ("|" marks it).
    QTest::addColumn<QStringList>("esperado");

    // Fifteen digits are typed into a fourteen-character CNPJ: the last keystroke changes nothing.
    // After the twelfth digit the dash is already written to the right of the caret, so the text
    // reads "…9012|-" before the thirteenth digit arrives.
    QTest::newRow("CNPJ, 15 digits") << TfrmDefault::TMascara::CNPJ << u"123456789012345"_s
                                     << QStringList{u"1|"_s,
                                                    u"12|"_s,
                                                    u"12.3|"_s,
                                                    u"12.34|"_s,
                                                    u"12.345|"_s,
                                                    u"12.345.6|"_s,
                                                    u"12.345.67|"_s,
                                                    u"12.345.678|"_s,
                                                    u"12.345.678/9|"_s,
                                                    u"12.345.678/90|"_s,
                                                    u"12.345.678/901|"_s,
                                                    u"12.345.678/9012|-"_s,
                                                    u"12.345.678/9012-3|"_s,
                                                    u"12.345.678/9012-34|"_s,
                                                    u"12.345.678/9012-34|"_s}; // 14 at most
    // The twelfth digit no longer fits a CPF: the separators go and the raw characters stay. The
    // caret stays after the eleventh ("12345678901|2"), not at the end.
    QTest::newRow("CPF") << TfrmDefault::TMascara::CPF << u"123456789012"_s
                         << QStringList{u"1|"_s,
                                        u"12|"_s,
                                        u"123|."_s,
                                        u"123.4|"_s,
                                        u"123.45|"_s,
                                        u"123.456|."_s,
                                        u"123.456.7|"_s,
                                        u"123.456.78|"_s,
                                        u"123.456.789|-"_s,
                                        u"123.456.789-0|"_s,
                                        u"123.456.789-01|"_s,
                                        u"12345678901|2"_s};
    // The same mask switches from the CPF layout to the CNPJ layout at the twelfth digit.
    // "123.456.789-01" plus "2" becomes "12.345.678/9012" with the dash waiting after the caret.
    QTest::newRow("CPF then CNPJ") << TfrmDefault::TMascara::CPFCNPJ << u"12345678901234"_s
                                   << QStringList{u"1|"_s,
                                                  u"12|"_s,
                                                  u"123|."_s,
                                                  u"123.4|"_s,
                                                  u"123.45|"_s,
                                                  u"123.456|."_s,
                                                  u"123.456.7|"_s,
                                                  u"123.456.78|"_s,
                                                  u"123.456.789|-"_s,
                                                  u"123.456.789-0|"_s,
                                                  u"123.456.789-01|"_s,
                                                  u"12.345.678/9012|-"_s,
                                                  u"12.345.678/9012-3|"_s,
                                                  u"12.345.678/9012-34|"_s};
    // A CNPJ with letters: upper-cased while typing, separators where the
    // numeric one has them.
    QTest::newRow("CNPJ with letters in lower case") << TfrmDefault::TMascara::CNPJ << u"12abc34501de35"_s
                                                     << QStringList{u"1|"_s,
                                                                    u"12|"_s,
                                                                    u"12.A|"_s,
                                                                    u"12.AB|"_s,
                                                                    u"12.ABC|"_s,
                                                                    u"12.ABC.3|"_s,
                                                                    u"12.ABC.34|"_s,
                                                                    u"12.ABC.345|"_s,
                                                                    u"12.ABC.345/0|"_s,
                                                                    u"12.ABC.345/01|"_s,
                                                                    u"12.ABC.345/01D|"_s,
                                                                    u"12.ABC.345/01DE|-"_s,
                                                                    u"12.ABC.345/01DE-3|"_s,
                                                                    u"12.ABC.345/01DE-35|"_s};
    // The thirteenth character, "X", falls in a position where the expected text shows only
    // digits. That keystroke leaves "12.ABC.345/01DE|-" unchanged, and the following "5" lands
    // after the dash.
    QTest::newRow("CNPJ, letter in a check position dropped")
        << TfrmDefault::TMascara::CNPJ << u"12ABC34501DEX5"_s
        << QStringList{u"1|"_s,
                       u"12|"_s,
                       u"12.A|"_s,
                       u"12.AB|"_s,
                       u"12.ABC|"_s,
                       u"12.ABC.3|"_s,
                       u"12.ABC.34|"_s,
                       u"12.ABC.345|"_s,
                       u"12.ABC.345/0|"_s,
                       u"12.ABC.345/01|"_s,
                       u"12.ABC.345/01D|"_s,
                       u"12.ABC.345/01DE|-"_s,
                       u"12.ABC.345/01DE|-"_s,
                       u"12.ABC.345/01DE-5|"_s};
    // Under the combined mask a letter at the third position gives the CNPJ grouping "12.A" at
    // once, not the CPF grouping "123".
    QTest::newRow("CPF or CNPJ, a letter makes a CNPJ")
        << TfrmDefault::TMascara::CPFCNPJ << u"12a"_s << QStringList{u"1|"_s, u"12|"_s, u"12.A|"_s};
    // The space typed as the fifth key is dropped: "35A1" is seen twice. The lower-case "a" and
    // "b" come out as capitals.
    QTest::newRow("access key, letters in capitals")
        << TfrmDefault::TMascara::CHAVE << u"35a1 b"_s
        << QStringList{u"3|"_s, u"35|"_s, u"35A|"_s, u"35A1|"_s, u"35A1|"_s, u"35A1B|"_s};
    // The dash appears only once a sixth digit exists. A ninth digit beyond the eight of a CEP
    // leaves all nine characters without the dash.
    QTest::newRow("CEP") << TfrmDefault::TMascara::CEP << u"123456789"_s
                         << QStringList{u"1|"_s,        u"12|"_s,        u"123|"_s,
                                        u"1234|"_s,     u"12345|"_s,     u"12345-6|"_s,
                                        u"12345-67|"_s, u"12345-678|"_s, u"123456789|"_s};
    // An empty-looking box already holds a dash behind the caret. Then the layout follows the
    // length: 7 gives 123-4567, 8 gives 1234-5678, 9 gives 12345-6789, 10 and 11 add the bracketed
    // area code. At 12 the expected text is "12345-6789012".
    QTest::newRow("telephone")
        << TfrmDefault::TMascara::TELEFONE << u"123456789012"_s
        << QStringList{u"1|-"_s,         u"12|-"_s,           u"123|-"_s,           u"1234|-"_s,
                       u"12345|-"_s,     u"12345-6|"_s,       u"123-4567|"_s,       u"1234-5678|"_s,
                       u"12345-6789|"_s, u"(12)3456-7890|"_s, u"(12)34567-8901|"_s, u"12345-6789012|"_s};
    // Unlike the other masks, CEST keeps a fixed template of blanks and dots. Each digit fills the
    // next blank while the caret stays at the end of the template.
    QTest::newRow("CEST") << TfrmDefault::TMascara::CEST << u"1234567"_s
                          << QStringList{u"1 .   .  |"_s, u"12.   .  |"_s, u"12.3  .  |"_s, u"12.34 .  |"_s,
                                         u"12.345.  |"_s, u"12.345.6 |"_s, u"12.345.67|"_s};
}

// Keystrokes go through QTest::keyClick, so the event path of a typed key runs, not setText.
void tst_formatacao::digitoADigito()
{
    QFETCH(TfrmDefault::TMascara, mascara);
    QFETCH(QString, digitos);
    QFETCH(QStringList, esperado);

    TfrmDefault lForm;
    auto* lEdit = new QLineEdit(&lForm);
    // The mask is bound before the window is shown and focused. The keystrokes then go to a
    // focused line edit in a visible window.
    lForm.VincularMascara(lEdit, mascara);
    lForm.show();
    lEdit->setFocus();
    for (int i = 0; i < digitos.size(); ++i) {
        // toLatin1 sends the character as typed; lower-case letters stay lower case, so any
        // upper-casing seen comes from the mask.
        QTest::keyClick(lEdit, digitos.at(i).toLatin1());
        QString lVisto = lEdit->text();
        // The "|" marker is inserted at the caret so one string checks both text and cursor
        // position.
        lVisto.insert(lEdit->cursorPosition(), u'|');
        QCOMPARE(lVisto, esperado.at(i));
    }
}

// Pasting goes through setText, not keystrokes. The mask still has to clean the whole value in one
// pass.
void tst_formatacao::chaveColada()
{
    // A key pasted with its prefix and in groups: the 44 characters stay.
    TfrmDefault lForm;
    auto* lEdit = new QLineEdit(&lForm);
    lForm.VincularMascara(lEdit, TfrmDefault::TMascara::CHAVE);
    // After removing "NFe" and the spaces, 46 characters remain. Only the first 44 are kept, so
    // the trailing "99" is dropped, and "ab", "c" and "de" become capitals.
    lEdit->setText(u"NFe3526 1212ab c345 01de 3555 0010 0000 0123 1000 0000 12 99"_s);
    QCOMPARE(lEdit->text(), u"35261212ABC34501DE35550010000001231000000012"_s);
}

// Clearing a telephone box brings back the lone dash, with the caret in front of it at position 0.
void tst_formatacao::telefoneEsvaziado()
{
    TfrmDefault lForm;
    auto* lEdit = new QLineEdit(&lForm);
    lForm.VincularMascara(lEdit, TfrmDefault::TMascara::TELEFONE);
    lEdit->setText(u"(12)3456-7890"_s);
    lEdit->clear();
    QCOMPARE(lEdit->text(), u"-"_s);
    QCOMPARE(lEdit->cursorPosition(), 0);
}

// Function pointers are carried as void* because QTest columns need a type QMetaType knows.
// exibicao casts them back to the same signature F.
void tst_formatacao::exibicao_data()
{
    using F = QString (*)(const QString&);
    QTest::addColumn<void*>("funcao");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");
    auto f = [](F aFuncao) { return reinterpret_cast<void*>(aFuncao); };

    QTest::newRow("CNPJ") << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"12345678000195"_s
                          << u"12.345.678/0001-95"_s;
    QTest::newRow("CPF") << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"12345678901"_s
                         << u"123.456.789-01"_s;
    QTest::newRow("15 digits") << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"123456789012345"_s
                               << u"123.456.789/0123-45"_s;
    // Documents shorter than fourteen characters are padded with spaces to fourteen ("1234" plus
    // ten spaces). Longer ones are cut to fourteen in the next row.
    QTest::newRow("short document padded")
        << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"1234"_s << u"1234          "_s;
    QTest::newRow("long document cut")
        << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"12345678901234567"_s << u"12345678901234"_s;
    // A value already stored with separators comes back unchanged, not formatted twice.
    QTest::newRow("stored with separators")
        << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"123.456.789-01"_s << u"123.456.789-01"_s;
    QTest::newRow("CNPJ with letters")
        << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"12ABC34501DE35"_s << u"12.ABC.345/01DE-35"_s;
    QTest::newRow("CNPJ with letters stored in lower case")
        << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"12.abc.345/01de-35"_s << u"12.ABC.345/01DE-35"_s;
    // Eleven characters with a letter get no CPF mask. They are padded to fourteen like any
    // unrecognised length.
    QTest::newRow("eleven with a letter is no CPF")
        << f(&TfrmDefault::TFieldGetCPFCNPJFormat) << u"1234567890A"_s << u"1234567890A   "_s;
    QTest::newRow("phone 7") << f(&TfrmDefault::TFieldGetFoneFormat) << u"1234567"_s << u"123-4567"_s;
    QTest::newRow("phone 8") << f(&TfrmDefault::TFieldGetFoneFormat) << u"12345678"_s << u"1234-5678"_s;
    QTest::newRow("phone 10") << f(&TfrmDefault::TFieldGetFoneFormat) << u"1234567890"_s
                              << u"(12)3456-7890"_s;
    QTest::newRow("phone 11") << f(&TfrmDefault::TFieldGetFoneFormat) << u"12345678901"_s
                              << u"(12)34567-8901"_s;
    // Nine digits get the 5-4 split, with no area code.
    QTest::newRow("phone 9") << f(&TfrmDefault::TFieldGetFoneFormat) << u"123456789"_s << u"12345-6789"_s;
    // An empty value still gives the dash.
    QTest::newRow("phone empty") << f(&TfrmDefault::TFieldGetFoneFormat) << QString() << u"-"_s;
    QTest::newRow("CEP 8") << f(&TfrmDefault::TFieldGetCEPFormat) << u"12345678"_s << u"12345-678"_s;
    // The CEP formatter hands 11, 14 and 15 characters to the CPF and CNPJ layouts. A length it
    // does not recognise, such as 5, is returned as is.
    QTest::newRow("CEP field holding a CPF")
        << f(&TfrmDefault::TFieldGetCEPFormat) << u"12345678901"_s << u"123.456.789-01"_s;
    QTest::newRow("CEP field holding a CNPJ")
        << f(&TfrmDefault::TFieldGetCEPFormat) << u"12345678901234"_s << u"12.345.678/9012-34"_s;
    QTest::newRow("CEP field, 15") << f(&TfrmDefault::TFieldGetCEPFormat) << u"123456789012345"_s
                                   << u"123.456.789/0123-45"_s;
    QTest::newRow("CEP short unchanged") << f(&TfrmDefault::TFieldGetCEPFormat) << u"12345"_s << u"12345"_s;
    QTest::newRow("CNAE") << f(&TfrmDefault::TFieldGetCNAEFormat) << u"1234567"_s << u"1234-5/67"_s;
    QTest::newRow("CEST") << f(&TfrmDefault::TFieldGetCESTFormat) << u"1234567"_s << u"12.345.67"_s;
    // CEST and NCM cut values longer than their template: 9 digits give the same text as 7 or 8.
    QTest::newRow("CEST long") << f(&TfrmDefault::TFieldGetCESTFormat) << u"123456789"_s << u"12.345.67"_s;
    QTest::newRow("NCM 7") << f(&TfrmDefault::TFieldGetNCMFormat) << u"1234567"_s << u"12.34.56.7"_s;
    QTest::newRow("NCM 8") << f(&TfrmDefault::TFieldGetNCMFormat) << u"12345678"_s << u"12.34.56.7.8"_s;
    QTest::newRow("NCM 9 cut") << f(&TfrmDefault::TFieldGetNCMFormat) << u"123456789"_s << u"12.34.56.7.8"_s;
}

void tst_formatacao::exibicao()
{
    using F = QString (*)(const QString&);
    QFETCH(void*, funcao);
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    // Casts the pointer back to the exact signature it was stored from before calling it.
    QCOMPARE(reinterpret_cast<F>(funcao)(valor), esperado);
}

// Inscrição formatting depends on the state abbreviation, so it gets its own data table with a
// "uf" column.
class tst_formatacaoIE : public QObject
{
    Q_OBJECT

private slots:
    void inscricao_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("uf");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("SP") << u"123456789012"_s << u"SP"_s << u"123.456.789.012"_s;
        QTest::newRow("PR") << u"0620123456"_s << u"PR"_s << u"06201234-56"_s;
        QTest::newRow("MG") << u"0621234560012"_s << u"MG"_s << u"062.123.456/0012"_s;
        QTest::newRow("PE") << u"018100100000499"_s << u"PE"_s << u"01.8.100.1000004-99"_s;
        // The expected text keeps thirteen of the fourteen input characters, with the last, "D",
        // gone.
        QTest::newRow("longer than the template") << u"1234567890ABCD"_s << u"SC"_s << u"123.456.7890ABC"_s;
        // An unrecognised state returns only the first four characters, with no separators.
        QTest::newRow("unknown state: first four") << u"12345678"_s << u"XX"_s << u"1234"_s;
        // Trailing spaces are removed before the BA template is applied, giving "123456-78".
        QTest::newRow("spaces trimmed") << u"12345678  "_s << u"BA"_s << u"123456-78"_s;
    }
    void inscricao()
    {
        QFETCH(QString, valor);
        QFETCH(QString, uf);
        QFETCH(QString, esperado);
        QCOMPARE(TfrmDefault::TFieldGetIEFormat(valor, uf), esperado);
    }
};

// QTEST_MAIN serves a single test class, so a hand-written main runs both. A QApplication is
// created because the tests build widgets.
int main(int argc, char** argv)
{
    QApplication lApp(argc, argv);
    int lFalhas = 0;
    {
        // Each object lives in its own block, so its widgets are destroyed before the next class
        // runs.
        tst_formatacao t;
        lFalhas += QTest::qExec(&t, argc, argv);
    }
    {
        tst_formatacaoIE t;
        lFalhas += QTest::qExec(&t, argc, argv);
    }
    // qExec returns the number of failures. The summed count becomes the exit code, so any failure
    // in either class makes it non-zero.
    return lFalhas;
}

#include "tst_formatacao.moc"
