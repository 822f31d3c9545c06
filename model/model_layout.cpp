// The fixed layout of the context model: for every row, the weight of the
// space (entry 0) and the order of entries 1 to 41, and row 0 in full.
// Data only; the generator and the trainer fit the remaining weights.
#include "model_layout.h"

namespace wordcode {

// clang-format off
const RowLayout kRowLayouts[kSymbolCount] = {
    {   2, "slampbkehtdigrnjfcwvqozxy125793680u4#$@&!"},  //  0 space
    {  88, "yxwvutsrqponmlkabcdefghijz8765432109$#!&@"},  //  1 !
    {  57, "yxwvutsrqponmlkabcdefghijz1765432809$#!&@"},  //  2 #
    {  87, "yxwvutsrqponmlkabcdefghijz1765432809$#!&@"},  //  3 $
    {  28, "wxyvutsrqponmlkabcdefghijz8765432109$#!&@"},  //  4 &
    {  56, "hxwvutsrqpoymlkabcdefgnijz6785432109$#!&@"},  //  5 @
    { 976, "1035627948kgatpmcdlrunw!#$&@boeqfsjivhxyz"},  //  6 0
    {3176, "2913056748falgnsxwkejpr$#@!&moiqhdtuvcbyz"},  //  7 1
    {2246, "1320875469cnvgpbqdelmthijx#$@&!rsfuaowkyz"},  //  8 2
    {2727, "1450327698el!wrjcdvzkhoa&$#@nmpbistugqxyf"},  //  9 3
    {1949, "1203789465betpaucdsfrxhijklmno#$@&!vwgqyz"},  // 10 4
    {2635, "504972168a3pdw#burvenmhjy!$&@ocqfstglkxiz"},  // 11 5
    {2485, "9568721403yevxrmbclsfj!$&@#anodqkgtuiwphz"},  // 12 6
    {1999, "1520879364onhguwmraedki&#@$!ljpqcstfvbxyz"},  // 13 7
    {2590, "7218034569ioptnajcdemhu!#$&@kbqrsfglvwxyz"},  // 14 8
    {3000, "8913072564teaubsodpxfmhlj&#$!@cqnkgivwryz"},  // 15 9
    { 318, "rnlspmtdcgzhiuyafkxwbvjeq1o278506934$&@#!"},  // 16 a
    { 201, "aioemuryblcfjpskgzdtxnhwvq1208639754@$!&#"},  // 17 b
    { 137, "hkaeorudijmxgfnpbtzywvsqcl0218359476@!&$#"},  // 18 c
    { 321, "eoasuirdfygtcnmbklhjvwxqpz0762314958$&#!@"},  // 19 d
    { 417, "nrstlegmdfcaybivpwxzkjouqh7513248906$&#!@"},  // 20 e
    { 215, "euflodacrhngjmwikpqstvxzyb1943287056#@&$!"},  // 21 f
    { 219, "aeguoirdthfpslmbcynxwvqzjk2810965734#@&$!"},  // 22 g
    { 294, "eiaoudvnlsmgfrkxpcbywthqjz3109652478$!@&#"},  // 23 h
    { 169, "nlesactgpuvdyorbmfzjxiwkqh31829@05746&!$#"},  // 24 i
    { 207, "oaeicgshdptuwbkymqxflvrnjz9354672801$#!&@"},  // 25 j
    { 440, "aeyksourwicjlthbgqdpnvxmfz3056781942$#!&@"},  // 26 k
    { 226, "oaleiudkycvpmtgbrsjxfqhwzn1382749065@#!$&"},  // 27 l
    { 196, "aeopsimnubrywtfzxcdlvghqjk1792450836#@!$&"},  // 28 m
    { 332, "gdeascikonutzjrplwhvym1bfxq728934650$&@#!"},  // 29 n
    { 269, "nrlosdetvkmgupxhyjwfcbizaq2543019786$#!&@"},  // 30 o
    { 355, "aoruiebpldhysftxwqvjgnzmck2301946578&#!$@"},  // 31 p
    { 245, "ubeazqiyxwvtsrponcdmlghfjk1230948765#@&$!"},  // 32 q
    { 349, "aeiodmtsflpckhrywxnugzbq1vj0365@28749!#$&"},  // 33 r
    { 315, "etaiscmhkuwldporqjnfxvbgyz24719630#58!@$&"},  // 34 s
    { 391, "aeitrhbosudflnzkwxpymvqjgc9214037568$&@#!"},  // 35 t
    { 176, "nrlcpvmetbisdgayohjkfqxwuz65710$98342@!&#"},  // 36 u
    { 161, "eaiotubdprywclvxkmqsfghnjz1205497368$#!&@"},  // 37 v
    { 267, "aeichtombslvgwkxpqdyfrunjz6218345709$#!&@"},  // 38 w
    { 137, "ieamortuhzwbjfsxqcdpygnlvk1397240568!&@$#"},  // 39 x
    { 671, "loaseujdfrpwvmyxbctqnghizk401862@3975!#$&"},  // 40 y
    { 248, "aoeyzridcvuksqpntwxmlghfjb2360984175$@!&#"},  // 41 z
};

const std::uint16_t kSpaceRowWeights[kSymbolCount] = {
        2,  3318,  2215,  2079,  2114,  2146,  2297,  2340,  2520,  2730,  2648,  2880,  2961,  3038,
     3109,  3435,  3542,  3972,  4520,  4369,  4537,  5267,  5578,  6723,  5287,  5043,  4933,  5807,
     5042,  5363,  6412,  7087,  7912, 10431, 13117, 15417, 27541,  9362, 13107, 10922, 16384, 32768,
};
// clang-format on

}  // namespace wordcode
