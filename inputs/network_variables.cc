#include "inputs/network_variables.h"

#include "text/path_text.h"
#include "text/text_pieces.h"

namespace mirvando {
namespace {

std::string valueOf(const Environment& environment, const char* name) {
  return environment.variable(name).value_or("");
}

// A list named by the variable, or the default name in the folder of the
// board's own list of the same kind.
std::string listPath(const Environment& environment, const char* name,
                     const std::string& own_list, const char* default_name) {
  std::string path = valueOf(environment, name);
  if (!path.empty()) {
    return path;
  }
  const std::string folder = folderOf(own_list);
  if (folder == ".") {
    return default_name;
  }
  return folder == "/" ? "/" + std::string(default_name) : folder + "/" + default_name;
}

}  // namespace

NetworkSetup readNetworkSetup(const Environment& environment, const std::string& history_path,
                              const std::string& plain_list_path) {
  NetworkSetup setup;
  setup.Area = valueOf(environment, kNetworkAreaVariable);
  setup.Address = valueOf(environment, kNetworkAddressVariable);
  setup.Telnet = valueOf(environment, kNetworkTelnetVariable);
  setup.ShowValue = valueOf(environment, kNetworkShowVariable);
  const std::string_view show = withoutBlanksAndTabsAround(setup.ShowValue);
  setup.Show = show == "Y" || show == "y";
  setup.ShowValid = setup.Show || show.empty() || show == "N" || show == "n";
  setup.ListPath =
      listPath(environment, kNetworkListVariable, history_path, kDefaultNetworkListName);
  setup.PlainListPath = listPath(environment, kNetworkPlainListVariable, plain_list_path,
                                 kDefaultNetworkPlainListName);
  return setup;
}

std::string invalidNetworkShowNote(const NetworkSetup& setup) {
  return std::string(kNetworkShowVariable) + "=\"" + setup.ShowValue +
         "\" is neither Y nor N; callers are not shown the network's list";
}

}  // namespace mirvando
