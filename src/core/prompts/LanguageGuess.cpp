#include "core/prompts/LanguageGuess.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/text/Regex.h"
#include "core/text/TextOps.h"
#include "core/text/Unicode.h"
#include "platform/LanguageRecognizer.h"

namespace scrivlet::LanguageGuess {
namespace {

using WordSet = std::unordered_set<std::string>;

// The stop-word table `words` (apostrophes straight).
const std::vector<std::pair<std::string, WordSet>>& words() {
    static const std::vector<std::pair<std::string, WordSet>> table{
        {"Portuguese",
         {"não", "nao", "que", "de", "para", "com", "uma", "um", "os", "as", "o", "e", "é", "está", "esta",
          "estás", "isso", "isto", "também", "tambem", "mas", "eu", "tu", "você", "voce", "obrigado", "obrigada",
          "obg", "amanhã", "amanha", "hoje", "reunião", "reuniao", "podes", "pode", "fazer", "faz", "faço",
          "mandar", "manda", "queria", "tenho", "tens", "muito", "então", "entao", "já", "ja", "ainda", "porque",
          "onde", "quando", "como", "depois", "agora", "bom", "boa", "olá", "ola", "beijinhos", "abraço", "abraco",
          "cumprimentos", "preciso", "vou", "vamos", "vai", "nós", "estou", "são", "ao", "à", "do", "da", "dos",
          "das", "no", "na", "nos", "nas", "pelo", "pela", "num", "numa", "se", "me", "te", "lhe", "ficou", "fica",
          "sim", "tudo", "coisa", "aqui", "ali", "deste", "desta", "ele", "ela", "eles", "nem", "sei", "deu",
          "ruim", "mano", "pra", "vc", "vcs", "tb", "tbm", "pq", "mt", "mto", "oq", "né", "tá", "valeu", "beleza",
          "aconteceu", "dizia", "disse", "acho", "foi", "tava", "estava", "só"}},
        {"Spanish",
         {"que", "de", "para", "con", "una", "uno", "los", "las", "el", "es", "está", "esto", "eso", "también",
          "pero", "yo", "tú", "usted", "gracias", "mañana", "hoy", "reunión", "puedes", "puede", "hacer", "hace",
          "quería", "tengo", "tienes", "muy", "entonces", "ya", "todavía", "porque", "donde", "cuando", "como",
          "después", "ahora", "buenos", "buenas", "hola", "del", "al", "y", "en", "por", "necesito", "vamos",
          "estoy", "son", "se", "me", "te", "le", "sí", "aquí", "nosotros"}},
        {"French",
         {"le", "la", "les", "des", "est", "et", "je", "tu", "vous", "nous", "pas", "que", "pour", "avec", "une",
          "un", "ce", "cette", "merci", "demain", "aujourd'hui", "bonjour", "salut", "réunion", "peux", "peut",
          "faire", "voudrais", "j'ai", "très", "alors", "déjà", "encore", "parce", "où", "quand", "comment",
          "après", "maintenant", "du", "au", "aux", "sur", "dans", "ne", "mais", "oui", "non", "c'est", "il",
          "elle", "on", "qui", "suis"}},
        {"German",
         {"der", "die", "das", "und", "ist", "ich", "du", "sie", "wir", "nicht", "zu", "mit", "für", "ein", "eine",
          "danke", "morgen", "heute", "hallo", "bitte", "kannst", "kann", "machen", "möchte", "habe", "hast",
          "sehr", "dann", "schon", "noch", "weil", "wo", "wann", "wie", "nach", "jetzt", "auf", "im", "den", "dem",
          "ja", "nein", "auch", "aber", "es", "bin", "sind", "mir", "dir", "uns"}},
        {"Italian",
         {"il", "lo", "gli", "della", "che", "di", "per", "con", "una", "uno", "è", "sono", "io", "tu", "lei",
          "noi", "non", "grazie", "domani", "oggi", "ciao", "buongiorno", "riunione", "puoi", "può", "fare",
          "vorrei", "ho", "hai", "molto", "allora", "già", "ancora", "perché", "dove", "quando", "come", "dopo",
          "adesso", "ora", "del", "al", "nel", "anche", "ma", "e", "mi", "ti", "ci", "questo", "questa"}},
        {"Dutch",
         {"de", "het", "een", "en", "is", "ik", "jij", "je", "wij", "niet", "te", "met", "voor", "dank", "bedankt",
          "morgen", "vandaag", "hallo", "alsjeblieft", "kun", "kan", "maken", "wil", "heb", "hebt", "erg", "dan",
          "al", "nog", "omdat", "waar", "wanneer", "hoe", "na", "nu", "op", "van", "ook", "maar", "ja", "nee", "we",
          "zijn"}},
        {"English",
         {"the", "and", "is", "are", "to", "of", "for", "with", "a", "an", "i", "you", "we", "not", "this", "that",
          "it", "thanks", "tomorrow", "today", "hi", "hello", "please", "can", "could", "would", "make", "have",
          "has", "very", "then", "already", "still", "because", "where", "when", "how", "after", "now", "on", "in",
          "my", "your", "send", "can't", "don't", "i'm", "it's", "be", "will", "just", "me", "what", "if", "do",
          "so", "but", "was", "they", "our", "us", "let's", "there"}},
    };
    return table;
}

// The single-word table `alone`.
const std::unordered_map<std::string, std::string>& alone() {
    static const std::unordered_map<std::string, std::string> table{
        {"merci", "French"},        {"bonjour", "French"},     {"salut", "French"},      {"bonsoir", "French"},
        {"mdr", "French"},          {"obrigado", "Portuguese"}, {"obrigada", "Portuguese"}, {"valeu", "Portuguese"},
        {"beijinhos", "Portuguese"}, {"olá", "Portuguese"},     {"obg", "Portuguese"},    {"gracias", "Spanish"},
        {"hola", "Spanish"},        {"danke", "German"},       {"tschüss", "German"},    {"grazie", "Italian"},
        {"ciao", "Italian"},        {"bedankt", "Dutch"},      {"dankjewel", "Dutch"}};
    return table;
}

// The diacritic table `marks`.
const std::unordered_map<std::string, std::string>& marks() {
    static const std::unordered_map<std::string, std::string> table{
        {"ã", "Portuguese"}, {"õ", "Portuguese"}, {"ç", "Portuguese"}, {"ñ", "Spanish"}, {"¿", "Spanish"},
        {"¡", "Spanish"},    {"ß", "German"},     {"ä", "German"},     {"ö", "German"},  {"ü", "German"}};
    return table;
}

// English names of language codes as the en_US locale writes them (taken from ICU 72's en_US
// display names for every code CLD2 reports and every ISO 639-1 code).
const std::unordered_map<std::string, std::string>& englishNames() {
    static const std::unordered_map<std::string, std::string> table{
    {"aa", "Afar"}, {"ab", "Abkhazian"}, {"ae", "Avestan"}, {"af", "Afrikaans"}, {"ak", "Akan"},
    {"am", "Amharic"}, {"an", "Aragonese"}, {"ar", "Arabic"}, {"as", "Assamese"}, {"av", "Avaric"},
    {"ay", "Aymara"}, {"az", "Azerbaijani"}, {"ba", "Bashkir"}, {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"bh", "Bhojpuri"}, {"bi", "Bislama"}, {"bm", "Bambara"}, {"bn", "Bangla"}, {"bo", "Tibetan"},
    {"br", "Breton"}, {"bs", "Bosnian"}, {"ca", "Catalan"}, {"ce", "Chechen"}, {"ceb", "Cebuano"},
    {"ch", "Chamorro"}, {"chr", "Cherokee"}, {"co", "Corsican"}, {"cr", "Cree"},
    {"crs", "Seselwa Creole French"}, {"cs", "Czech"}, {"cu", "Church Slavic"}, {"cv", "Chuvash"},
    {"cy", "Welsh"}, {"da", "Danish"}, {"de", "German"}, {"dv", "Divehi"}, {"dz", "Dzongkha"}, {"ee", "Ewe"},
    {"el", "Greek"}, {"en", "English"}, {"eo", "Esperanto"}, {"es", "Spanish"}, {"et", "Estonian"},
    {"eu", "Basque"}, {"fa", "Persian"}, {"ff", "Fula"}, {"fi", "Finnish"}, {"fj", "Fijian"},
    {"fo", "Faroese"}, {"fr", "French"}, {"fy", "Western Frisian"}, {"ga", "Irish"}, {"gaa", "Ga"},
    {"gd", "Scottish Gaelic"}, {"gl", "Galician"}, {"gn", "Guarani"}, {"gu", "Gujarati"}, {"gv", "Manx"},
    {"ha", "Hausa"}, {"haw", "Hawaiian"}, {"he", "Hebrew"}, {"hi", "Hindi"}, {"hmn", "Hmong"},
    {"ho", "Hiri Motu"}, {"hr", "Croatian"}, {"ht", "Haitian Creole"}, {"hu", "Hungarian"},
    {"hy", "Armenian"}, {"hz", "Herero"}, {"ia", "Interlingua"}, {"id", "Indonesian"}, {"ie", "Interlingue"},
    {"ig", "Igbo"}, {"ii", "Sichuan Yi"}, {"ik", "Inupiaq"}, {"io", "Ido"}, {"is", "Icelandic"},
    {"it", "Italian"}, {"iu", "Inuktitut"}, {"ja", "Japanese"}, {"jv", "Javanese"}, {"ka", "Georgian"},
    {"kg", "Kongo"}, {"kha", "Khasi"}, {"ki", "Kikuyu"}, {"kj", "Kuanyama"}, {"kk", "Kazakh"},
    {"kl", "Kalaallisut"}, {"km", "Khmer"}, {"kn", "Kannada"}, {"ko", "Korean"}, {"kr", "Kanuri"},
    {"kri", "Krio"}, {"ks", "Kashmiri"}, {"ku", "Kurdish"}, {"kv", "Komi"}, {"kw", "Cornish"},
    {"ky", "Kyrgyz"}, {"la", "Latin"}, {"lb", "Luxembourgish"}, {"lg", "Ganda"}, {"li", "Limburgish"},
    {"ln", "Lingala"}, {"lo", "Lao"}, {"loz", "Lozi"}, {"lt", "Lithuanian"}, {"lu", "Luba-Katanga"},
    {"lua", "Luba-Lulua"}, {"luo", "Luo"}, {"lv", "Latvian"}, {"mfe", "Morisyen"}, {"mg", "Malagasy"},
    {"mh", "Marshallese"}, {"mi", "Māori"}, {"mk", "Macedonian"}, {"ml", "Malayalam"}, {"mn", "Mongolian"},
    {"mr", "Marathi"}, {"ms", "Malay"}, {"mt", "Maltese"}, {"my", "Burmese"}, {"na", "Nauru"},
    {"nb", "Norwegian Bokmål"}, {"nd", "North Ndebele"}, {"ne", "Nepali"}, {"new", "Newari"},
    {"ng", "Ndonga"}, {"nl", "Dutch"}, {"nn", "Norwegian Nynorsk"}, {"no", "Norwegian"},
    {"nr", "South Ndebele"}, {"nso", "Northern Sotho"}, {"nv", "Navajo"}, {"ny", "Nyanja"}, {"oc", "Occitan"},
    {"oj", "Ojibwa"}, {"om", "Oromo"}, {"or", "Odia"}, {"os", "Ossetic"}, {"pa", "Punjabi"},
    {"pam", "Pampanga"}, {"pi", "Pali"}, {"pl", "Polish"}, {"ps", "Pashto"}, {"pt", "Portuguese"},
    {"qu", "Quechua"}, {"raj", "Rajasthani"}, {"rm", "Romansh"}, {"rn", "Rundi"}, {"ro", "Romanian"},
    {"ru", "Russian"}, {"rw", "Kinyarwanda"}, {"sa", "Sanskrit"}, {"sc", "Sardinian"}, {"sco", "Scots"},
    {"sd", "Sindhi"}, {"se", "Northern Sami"}, {"sg", "Sango"}, {"si", "Sinhala"}, {"sk", "Slovak"},
    {"sl", "Slovenian"}, {"sm", "Samoan"}, {"sn", "Shona"}, {"so", "Somali"}, {"sq", "Albanian"},
    {"sr", "Serbian"}, {"ss", "Swati"}, {"st", "Southern Sotho"}, {"su", "Sundanese"}, {"sv", "Swedish"},
    {"sw", "Swahili"}, {"syr", "Syriac"}, {"ta", "Tamil"}, {"te", "Telugu"}, {"tg", "Tajik"}, {"th", "Thai"},
    {"ti", "Tigrinya"}, {"tk", "Turkmen"}, {"tl", "Tagalog"}, {"tlh", "Klingon"}, {"tn", "Tswana"},
    {"to", "Tongan"}, {"tr", "Turkish"}, {"ts", "Tsonga"}, {"tt", "Tatar"}, {"tum", "Tumbuka"}, {"tw", "Twi"},
    {"ty", "Tahitian"}, {"ug", "Uyghur"}, {"uk", "Ukrainian"}, {"ur", "Urdu"}, {"uz", "Uzbek"},
    {"ve", "Venda"}, {"vi", "Vietnamese"}, {"vo", "Volapük"}, {"wa", "Walloon"}, {"war", "Waray"},
    {"wo", "Wolof"}, {"xh", "Xhosa"}, {"yi", "Yiddish"}, {"yo", "Yoruba"}, {"za", "Zhuang"},
    {"zh", "Chinese"}, {"zu", "Zulu"},
    };
    return table;
}

bool allK(std::string_view w) {
    return w.size() >= 3 && std::all_of(w.begin(), w.end(), [](char c) { return c == 'k'; });
}

}  // namespace

std::optional<std::string> englishName(std::string_view code) {
    std::string primary(code.substr(0, code.find_first_of("-_")));
    std::transform(primary.begin(), primary.end(), primary.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (primary == "iw") primary = "he";
    if (primary == "in") primary = "id";
    if (primary == "ji") primary = "yi";
    if (primary == "jw") primary = "jv";
    auto it = englishNames().find(primary);
    if (it == englishNames().end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> name(std::string_view input) {
    // NFC first, so that a decomposed "ã" is the table's "ã" (the tables hold composed text).
    std::string low = textops::replaceAll(text::lower(text::nfc(input)), "’", "'");
    auto ws = textops::splitAtNonLetters(low);
    if (ws.empty()) return std::nullopt;
    if (ws.size() == 1) {
        auto it = alone().find(std::string(ws[0]));
        if (it == alone().end()) return std::nullopt;
        return it->second;
    }
    std::map<std::string, int> scores;
    bool laughed = false;
    for (auto w : ws) {
        if (!laughed && allK(w)) {
            scores["Portuguese"] += 2;
            laughed = true;
        }
    }
    for (auto w : ws) {
        std::string word(w);
        for (const auto& [language, set] : words())
            if (set.count(word)) scores[language] += 1;
    }
    for (std::string_view g : text::graphemes(low))
        if (auto it = marks().find(std::string(g)); it != marks().end()) scores[it->second] += 1;

    std::vector<std::pair<std::string, int>> ranked(scores.begin(), scores.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (ranked.empty() || ranked[0].second < 2) return std::nullopt;
    int top = ranked[0].second;
    int second = ranked.size() > 1 ? ranked[1].second : 0;
    if (top - second >= 2 || (second > 0 && top >= 2 * second)) return ranked[0].first;
    return std::nullopt;
}

std::optional<std::string> detect(std::string_view draft) {
    static const text::Regex quoted("“[^”]*”|„[^“”]*[“”]|«[^»]*»|\"[^\"\\n]*\"|‘[^’]*’");
    std::string withoutQuotes = quoted.replaceAll(draft, " ");
    std::string_view source = textops::splitAtWhitespace(withoutQuotes).size() < 2 ? draft : std::string_view(withoutQuotes);
    std::string t = text::trimmed(source);

    if (text::graphemeCount(t) >= 20) {
        if (auto recognizer = platform::LanguageRecognizer::current()) {
            if (auto guess = recognizer->dominantLanguage(t); guess && guess->probability >= kRecognizerThreshold) {
                if (auto english = englishName(guess->code)) return english;
            }
        }
    }
    return name(t);
}

}  // namespace scrivlet::LanguageGuess
