/*
 * Sorts the arguments into four outcomes: help, version, refusal with a Czech message, or opening
 * the window. A first pass looks for help and version; a second checks options against the two
 * name lists and stops at the first misfit. Option values are neither checked nor kept.
 */
#include "windowarguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's own options, as Qt's documentation lists them; those of the first
// list take a value, as the next argument or after "=".
constexpr std::array<std::string_view, 14> kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet", "name"};
constexpr std::array<std::string_view, 4> kQtSwitches{"reverse", "widgetcount", "nograb", "dograb"};

bool contains(const auto& list, std::string_view name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

WindowArguments refused(const std::string& text)
{
    return {WindowArguments::Action::Refuse, text + " Nápověda: kombinace --help"};
}

} // namespace

WindowArguments readWindowArguments(const std::vector<std::string>& arguments)
{
    // --help and --version answer wherever they stand.
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return {WindowArguments::Action::Help, {}};
        if (argument == "--version" || argument == "-V")
            return {WindowArguments::Action::Version, {}};
    }
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const std::string& argument = arguments[k];
        // The size test also covers an empty argument and a lone "-", and comes before the name is
        // cut out.
        if (argument.size() < 2 || argument[0] != '-')
            return refused("Nečekaný argument „" + argument + "“: okno nebere žádný soubor ani délku.");
        std::string_view name(argument);
        // One or two dashes are equal here; a bare "--" leaves an empty name, which ends as
        // unknown.
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool valueAttached = equals != std::string_view::npos;
        if (valueAttached)
            name = name.substr(0, equals);
        if (contains(kQtOptionsWithValue, name)) {
            // Only a detached value moves k: for "-style fusion" it goes from 0 to 1, and the loop
            // then goes on at 2. `argument` still refers to the option, so the refusal names it.
            if (!valueAttached && ++k == arguments.size())
                return refused("Volba „" + argument + "“ potřebuje hodnotu.");
            continue;
        }
        // A switch with a value, such as "-reverse=1", falls through to the refusal.
        if (contains(kQtSwitches, name) && !valueAttached)
            continue;
        return refused("Neznámá volba „" + argument + "“.");
    }
    return {};
}
