#pragma once
// The library's life: what loading creates, what DBSync adopts, what the report
// entry shows and what LibExit frees. The exported functions (Exports.cpp)
// are thin wrappers that run these inside the application's dispatcher, so
// that no exception ever crosses into the host.
//
// Host contract: the host creates its QApplication before it loads the
// library; loading then creates the shared objects at once. A host that loads
// the library without a QApplication gets them at its first call into the
// library instead, and the library's application object creates a
// QApplication for it (the host must then leave it alone).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/DateTime.h"

namespace db {
struct Handle;
}
namespace vcl {
class Form;
}

namespace talmo {

class TDataModule_Library;
class TF_Erro;
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;
class TF_RTituloReceberDataMovimentacao;

enum class EstadoBiblioteca { Descarregada, Carregada, Sincronizada, Liberada };

struct Biblioteca {
    // Shared objects, created at load in this order and freed in it by LibExit.
    // The windows are owned by the library's application object; a reference
    // is cleared before its object is freed.
    TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
    TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
    TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
    TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;
    TF_Erro* F_Erro = nullptr;
    std::unique_ptr<TDataModule_Library> DataModule_Library;
    // The last report window the entry created.
    TF_RTituloReceberDataMovimentacao* F_RTituloReceberDataMovimentacao = nullptr;

    EstadoBiblioteca estado = EstadoBiblioteca::Descarregada;

    // Seams for tests: the workstation's clock, and an observer told the name
    // of each shared object as LibExit frees it.
    std::function<db::DateTime()> relogioLocal = [] { return db::DateTime::now(); };
    std::function<void(const std::string&)> aoLiberar;
};

Biblioteca& biblioteca();

// The load step (also run on the first call when loading found no QApplication).
void carregarBiblioteca();
// Loads when the library is not loaded yet; refuses after LibExit.
void garantirCarregada();

void DBSyncBiblioteca(db::Handle* handle);
void ExibirRelatorio(bool modal);
void LiberarBiblioteca();
// Frees whatever the application object still owns (unload).
void DescarregarBiblioteca();

// The host's connection parameters left in TALMO.TALMO_SESSION, one
// "NAME=value" line each (CR LF after every line); the rows are deleted.
std::string MontaParametrosSessao();

// The interface language named by LANGUAGE in a parameter list: 1 Portuguese,
// 2 Spanish, 3 English; missing, non-numeric or unknown gives 1.
int idiomaDosParametros(const std::vector<std::string>& params);

// True when the clocks differ by more than three hours (exactly three passes).
bool relogiosDivergem(db::DateTime servidor, db::DateTime local);

inline constexpr const char* kMensagemRelogio = "Data/hora do servidor é muito diferente do computador local.";

}  // namespace talmo
