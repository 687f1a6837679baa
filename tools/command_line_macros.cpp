#include "tools/command_line_macros.h"

#include <cctype>

bool addMacroDefinition(const std::string& definition, CommandLineMacros* macros) {
    size_t equals = definition.find('=');
    std::string name = definition.substr(0, equals);
    std::string value = equals == std::string::npos ? "1" : definition.substr(equals + 1);
    bool identifier = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') identifier = false;
    if (!identifier) return false;
    macros->emplace_back(name, value);
    return true;
}

std::vector<D3DXMACRO> compilerMacros(const CommandLineMacros& macros) {
    std::vector<D3DXMACRO> list;
    for (const auto& macro : macros) list.push_back(D3DXMACRO{macro.first.c_str(), macro.second.c_str()});
    list.push_back(D3DXMACRO{nullptr, nullptr});
    return list;
}
