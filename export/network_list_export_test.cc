// The network's list read back from its colour file, as --export --network
// renders it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callers/network_list.h"
#include "export/list_html.h"
#include "export/list_json.h"
#include "export/list_snapshot.h"

namespace mirvando {
namespace {

// The accented letters are given as UTF-8, and "<b>" and "&" are there to make each renderer
// escape them. The September call stands before the December one, so the expected output shows
// that rows follow the order given here, not their dates.
std::vector<NetworkRow> twoRows() {
  ReceivedCall first;
  first.Call = {"Osiron", "The X-Bit BBS", "09/30/26", "07:04a", "Buena Park, CA", "Linux", ""};
  ReceivedCall second;
  second.Call = {"Zo\xc3\xab <b>", "Cave & Elk", "12/24/26", "9:05pm", "K\xc3\xb6ln", "", ""};
  return networkRows({first, second}, 10);
}

TEST(NetworkListExport, JsonHasTheNetworksFieldsNewestFirst) {
  // Goes the whole way from calls through the composed colour screen and back, so the expected
  // values are the displayed ones: "07:04a" returns as "7:04a" and "09/30/26" as "Sept.30".
  // "updated" is null because readListSnapshot leaves Updated unset.
  const ListSnapshot snapshot =
      readListSnapshot(composeNetworkList(ListPass::Colour, {"B", "", 1}, twoRows()));
  EXPECT_EQ(
      "{\n"
      "  \"list\": \"network\",\n"
      "  \"count\": 2,\n"
      "  \"updated\": null,\n"
      "  \"rows\": [\n"
      "    {\"name\": \"Osiron\", \"bbs\": \"The X-Bit BBS\", \"from\": \"Buena Park, CA\", "
      "\"date\": \"Sept.30\", \"time\": \"7:04a\", \"intensity\": 1, \"colour\": 35},\n"
      "    {\"name\": \"Zo\xc3\xab \\u003cb\\u003e\", \"bbs\": \"Cave \\u0026 Elk\", "
      "\"from\": \"K\xc3\xb6ln\", \"date\": \"Dec.24\", \"time\": \"9:05p\", \"intensity\": 1, "
      "\"colour\": 36}\n"
      "  ]\n"
      "}\n",
      renderNetworkListJson(snapshot));
}

TEST(NetworkListExport, EmptyListAndWebPage) {
  const ListSnapshot empty = readListSnapshot(composeNetworkList(ListPass::Colour, {}, {}));
  EXPECT_EQ("{\n  \"list\": \"network\",\n  \"count\": 0,\n  \"updated\": null,\n  \"rows\": []\n}\n",
            renderNetworkListJson(empty));
  const std::string page =
      renderListHtml(readListSnapshot(composeNetworkList(ListPass::Colour, {"B", "", 1}, twoRows())));
  // The two blanks after "visit" belong to the fixed title words that readTitle matches.
  EXPECT_NE(std::string::npos, page.find("Callers to visit  the network"));
  EXPECT_NE(std::string::npos, page.find("Cave &amp; Elk"));
  EXPECT_NE(std::string::npos, page.find("Zo\xc3\xab &lt;b&gt;"));
}

}  // namespace
}  // namespace mirvando
