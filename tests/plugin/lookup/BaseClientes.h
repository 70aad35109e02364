#pragma once
// The fixture of the lookup dialogs' tests: the library's database alias on
// the embedded engine (in memory) with a small customer table, and the
// person's hands: typing, pasting, keys and clicks on real widgets.
#include <ostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "db/Database.h"
#include "db/Format.h"
#include "db/Query.h"
#include "vcl/Application.h"

namespace db {
// Failures name the value, not its bytes.
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << (v.isNull() ? std::string("null") : kindName(v.kind()) + std::string(" ") + v.asText());
}
}  // namespace db

namespace lookuptest {

struct Cliente {
    int codigo;
    const char* nome;  // nullptr: null
    int ativo;
};

// Names chosen for the searches: case, accents, a quote, a percent sign,
// an underscore, a name that reads like an injection.
inline const std::vector<Cliente>& clientes() {
    static const std::vector<Cliente> c = {
        {1, "FERRO", 1},           {2, "Ferro", 1},        {3, "ferro", 0},           {4, "D'Avila Comércio", 1},
        {5, "João da Silva", 1},   {6, "JOAO CARLOS", 0},  {7, nullptr, 1},           {8, "Maria Antônia", 1},
        {9, "Loja 50% Off", 1},    {10, "Ação_Social", 0}, {11, "Zeca Ferreira", 1},  {12, "x' OR '1'='1", 1},
    };
    return c;
}

inline void executa(const std::string& sql, const db::ParamValues& valores = {}) {
    db::Query q;
    q.setSqlText(sql);
    for (const auto& [nome, valor] : valores) q.paramByName(nome).setValue(valor);
    q.execSQL();
}

// The alias Data_Base in memory with CLIENTE(CODIGO, NOME, ATIVO); once per
// process, with Brazilian formats.
inline db::Database& baseDeDados() {
    static db::Database* base = [] {
        db::formatSettings() = db::FormatSettings{',', '.', "dd/mm/yyyy"};
        vcl::application();
        auto* d = new db::Database();
        d->setDatabaseName("Data_Base");
        d->driverName = "SQLITE";
        d->setParams({"SERVER NAME=:memory:", "USER NAME=talmo"});
        d->open();
        executa("CREATE TABLE CLIENTE(CODIGO NUMBER NOT NULL, NOME VARCHAR2(60), ATIVO NUMBER, LIMITE NUMBER, "
                "CADASTRO DATE)");
        for (const Cliente& c : clientes())
            executa("insert into CLIENTE (CODIGO, NOME, ATIVO, LIMITE, CADASTRO) values (:C, :N, :A, :L, :D)",
                    {{"C", db::Value(c.codigo)},
                     {"N", c.nome ? db::Value(c.nome) : db::Value()},
                     {"A", db::Value(c.ativo)},
                     {"L", c.codigo % 4 ? db::Value(c.codigo * 1000.5) : db::Value()},
                     {"D", db::Value(db::DateTime::fromDate(2024, 3, c.codigo))}});
        return d;
    }();
    return *base;
}

// The codes of the customers a bound LIKE pattern finds on NOME (null names
// never match), as the engine itself answers it: the reference a search
// built from a typed word must agree with.
inline std::vector<int> codigosComo(const std::string& expressao, const std::string& padrao) {
    db::Query q;
    q.setSql({"select CODIGO from CLIENTE where " + expressao + " LIKE :P order by CODIGO"});
    q.paramByName("P").setAsString(padrao);
    q.open();
    std::vector<int> out;
    for (q.first(); !q.eof(); q.next()) out.push_back(static_cast<int>(q.field(0).asInteger()));
    return out;
}

inline int contaClientes() {
    db::Query q;
    q.setSql({"select count(*) as N from CLIENTE"});
    q.open();
    return static_cast<int>(q.field(0).asInteger());
}

// Replaces the field's text key by key, each character with its text.
inline void digita(QWidget* campo, const std::string& palavra) {
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(campo, Qt::Key_Delete);
    for (QChar c : QString::fromStdString(palavra)) {
        QTest::sendKeyEvent(QTest::Press, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces the field's text by pasting: control characters and all, as a
// text copied from elsewhere arrives.
inline void cola(QWidget* campo, const std::string& texto) {
    vcl::setClipboardText(texto);
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(campo, Qt::Key_V, Qt::ControlModifier);
}

inline void tecla(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }

inline void clica(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5)); }

// The grids below are the cells as the person sees them: a DBGrid, or the
// cell area of a Grid (site()).

// One column of the grid as shown, row by row.
inline std::vector<std::string> colunaNaGrade(QTableView* grade, int coluna) {
    std::vector<std::string> out;
    QAbstractItemModel* m = grade->model();
    for (int r = 0; r < m->rowCount(); ++r) out.push_back(m->data(m->index(r, coluna)).toString().toStdString());
    return out;
}

inline std::vector<int> codigosNaGrade(QTableView* grade, int coluna) {
    std::vector<int> out;
    for (const std::string& t : colunaNaGrade(grade, coluna)) out.push_back(std::stoi(t));
    return out;
}

inline QPoint meioDoTitulo(QTableView* grade, int coluna) {
    QHeaderView* h = grade->horizontalHeader();
    return {h->sectionViewportPosition(coluna) + h->sectionSize(coluna) / 2, h->height() / 2};
}

inline void clicaTitulo(QTableView* grade, int coluna) {
    QTest::mouseClick(grade->horizontalHeader()->viewport(), Qt::LeftButton, {}, meioDoTitulo(grade, coluna));
}

inline void clicaCelula(QTableView* grade, int linha, int coluna) {
    const QRect r = grade->visualRect(grade->model()->index(linha, coluna));
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, r.center());
}

inline void duploCliqueCelula(QTableView* grade, int linha, int coluna) {
    const QRect r = grade->visualRect(grade->model()->index(linha, coluna));
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace lookuptest
