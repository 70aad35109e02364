#pragma once
// The library's single non-visual module: the database through which every
// query reaches the server (alias "Data_Base"), the language dispatcher of the
// translated windows and the localizer of the grid and editor suite.
#include <memory>
#include <string>

#include "db/Database.h"
#include "lang/Lang.h"
#include "plugin/session/Localizador.h"

namespace talmo {

class TDataModule_Library {
public:
    // Builds the components with their stored settings. The creation handler
    // is run by the creator (so that its failure reaches the application's
    // error display while the module still exists).
    TDataModule_Library();
    ~TDataModule_Library();
    TDataModule_Library(const TDataModule_Library&) = delete;
    TDataModule_Library& operator=(const TDataModule_Library&) = delete;

    lang::Dispatcher siLangDispatcher_Main;
    db::Database Database1;
    Localizador cxLocalizer;

    void DataModuleCreate();
    void Database1AfterConnect(db::Database& sender);
    void LocalAfterConnect(db::Database& sender);
    void SetEmpresa(double codigo_empresa);
    std::unique_ptr<db::Database> CreateAndPrepareDatabase(const std::string& pNameDatabaseName);

    // The folder of the running program, with its trailing separator; the
    // translation file is looked up there. Tests may point it elsewhere.
    std::string pastaExecutavel;
    // Why the settings could not be read (empty when they could); the creator
    // reports it through the application's error display.
    std::string erroConfiguracao;

private:
    void prepararSessao(db::Database& sender, const std::string& databaseName, const char* empresaParam);
    std::string rolePassword_;
    // Lives as long as the module: the handlers it gives to other databases
    // check it, so a database kept past the module never calls into it.
    std::shared_ptr<const bool> vivo_ = std::make_shared<const bool>(true);
};

// The stored parameter list of Database1 (secrets from the settings file).
std::vector<std::string> parametrosArmazenados(const struct ConfiguracaoConexao& c);

}  // namespace talmo
