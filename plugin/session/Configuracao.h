#pragma once
// Connection settings of the library (server name, user name, password, role
// password). They are never in the code or the repository: they are read from
// a settings file that only its owner may read.
//
// Where: $TALMO_CONFIG when set, else $XDG_CONFIG_HOME/talmo/conexao.ini, else
// ~/.config/talmo/conexao.ini. Layout: "NAME=value" lines (blank lines and
// lines starting with ';' or '#' are ignored), names as in the database
// parameter list: SERVER NAME, USER NAME, PASSWORD, ROLE PASSWORD.
#include <string>

namespace talmo {

struct ConfiguracaoConexao {
    std::string serverName;
    std::string userName;
    std::string password;
    std::string rolePassword;
};

// The path the settings are read from.
std::string caminhoConfiguracao();

// Reads the settings. A missing file gives empty values. A file that group or
// others may read, or a value holding a carriage return or a NUL, is refused
// with an error naming the file (never a value).
ConfiguracaoConexao lerConfiguracao();

// Writes the settings with owner-only permissions (created as 0600, written
// beside and renamed, so a failure never leaves a half-written file). A value
// with a line break or a NUL is refused, the file left as it was.
void gravarConfiguracao(const ConfiguracaoConexao& c, const std::string& path = caminhoConfiguracao());

// "SET ROLE TALMO_USER IDENTIFIED BY" with the role password in the server's
// quoted form, so that any printable text (blanks, dashes, quotes, accents)
// is one password and never SQL. The server cannot take a double quote or a
// control character inside a quoted password, nor an empty one: that is
// refused with an error naming the setting and the file, never the value.
std::string comandoSetRole(const std::string& senhaPapel);

}  // namespace talmo
