// The CLD2 recogniser against the language guess's threshold of 0.65: the short
// drafts of the calibration (see Cld2Recognizer.h) with the language each is written in. A wrong
// answer must stay below the threshold, so that the word lists decide; a right answer may fall
// below it only where the sample showed it does.
#include "platform/cld2/Cld2Recognizer.h"

#include <gtest/gtest.h>

#include "core/prompts/LanguageGuess.h"

namespace scrivlet {
namespace {

using platform::Cld2Recognizer;

struct Sample {
    const char* language;  // BCP 47 code of the language the draft is written in
    const char* text;
};

const Sample kSamples[] = {
    {"en", "can you send me the report by friday please"},
    {"en", "hey just checking if the meeting is still on for tomorrow"},
    {"en", "thanks so much for the help yesterday, really appreciated"},
    {"en", "lets do thursday my time if that works for you"},
    {"en", "a tired founder at 2am in a dark office, laptop glow, film grain"},
    {"en", "sorry for the delay, I was out sick all week"},
    {"en", "quick q: did the invoice go out yet?"},
    {"en", "PR #482 merged, CI green, deploying now"},
    {"en", "deck v3 attached, feedback by EOD pls"},
    {"en", "Write a Python script that renames every file in a folder by date"},
    {"pt", "você pode me mandar o relatório até sexta?"},
    {"pt", "vc viu o jogo ontem mano? foi muito bom"},
    {"pt", "amanhã não posso, tenho uma reunião às 10"},
    {"pt", "kkkk não acredito que ele disse isso"},
    {"pt", "bora? to indo pra lá agora"},
    {"pt", "reunião às 3? me manda o link no slack"},
    {"es", "hola, puedes enviarme el informe mañana?"},
    {"es", "no puedo ir hoy, tengo mucho trabajo"},
    {"fr", "bonjour, est-ce que tu peux m'envoyer le fichier?"},
    {"fr", "je ne peux pas venir demain, désolé"},
    {"de", "hallo, kannst du mir die Datei heute schicken?"},
    {"de", "ich kann morgen leider nicht kommen"},
    {"it", "grazie mille per l'aiuto di ieri sera"},
    {"nl", "bedankt voor je hulp gisteren, heel fijn"},
    {"sv", "hej, kan du skicka filen till mig idag?"},
    {"pl", "cześć, możesz mi wysłać ten plik dzisiaj?"},
    {"ja", "見積書を添付します。よろしくお願いします。"},
    {"ko", "안녕하세요, 견적서를 보냅니다. 감사합니다."},
    {"ru", "привет, как дела? давай встретимся завтра"},
    {"el", "γεια σου, μπορείς να μου στείλεις το αρχείο;"},
    {"he", "שלום, אתה יכול לשלוח לי את הקובץ היום?"},
    {"zh", "你好，你今天能把文件发给我吗？"},
    // The sample's wrong answers: a list of names, and Portuguese slang full of English tech words.
    {"en", "Ana Souza, Bruno Lima, Carla Dias"},
    {"pt", "manda o PR pro staging qdo der"},
    {"pt", "cara o build quebrou de novo no main, consegue ver?"},
};

std::string primary(const std::string& code) { return code.substr(0, code.find('-')); }

TEST(Cld2Recognizer, WrongAnswersStayBelowTheThreshold) {
    Cld2Recognizer recognizer;
    int right = 0, rightAbove = 0;
    for (const auto& s : kSamples) {
        auto guess = recognizer.dominantLanguage(s.text);
        if (!guess) continue;
        ASSERT_GE(guess->probability, 0.0);
        ASSERT_LE(guess->probability, 1.0);
        bool isRight = primary(guess->code) == s.language;
        if (!isRight) {
            EXPECT_LT(guess->probability, LanguageGuess::kRecognizerThreshold)
                << s.text << " read as " << guess->code << " at " << guess->probability;
        } else {
            ++right;
            if (guess->probability >= LanguageGuess::kRecognizerThreshold) ++rightAbove;
        }
    }
    EXPECT_GE(right, 32);
    EXPECT_GE(rightAbove, 30);
}

TEST(Cld2Recognizer, ProbabilityCalibration) {
    using R = Cld2Recognizer::Reading;
    EXPECT_DOUBLE_EQ(Cld2Recognizer::probability(R{"en", 97, 1500, true, true}), 0.97);
    EXPECT_NEAR(Cld2Recognizer::probability(R{"pt", 97, 594, true, true}), 0.97 * 594 / 920, 1e-12);
    EXPECT_LT(Cld2Recognizer::probability(R{"pt", 97, 594, true, true}), 0.65);
    EXPECT_GE(Cld2Recognizer::probability(R{"pt", 97, 620, true, true}), 0.65);
    EXPECT_DOUBLE_EQ(Cld2Recognizer::probability(R{"ru", 98, 595, true, false}), 0.98);
    EXPECT_DOUBLE_EQ(Cld2Recognizer::probability(R{"en", 100, 2000, false, true}), 0.5);
}

TEST(Cld2Recognizer, CodesAndEmptyText) {
    Cld2Recognizer recognizer;
    EXPECT_FALSE(recognizer.dominantLanguage(""));
    EXPECT_FALSE(recognizer.dominantLanguage("ok ok ok ok ok ok ok ok ok"));  // CLD2 has no answer
    auto hebrew = recognizer.dominantLanguage("שלום, אתה יכול לשלוח לי את הקובץ היום?");
    ASSERT_TRUE(hebrew);
    EXPECT_EQ(hebrew->code, "he");  // CLD2 says "iw"
}

TEST(Cld2Recognizer, TheLanguageGuessWithTheRealRecognizer) {
    platform::ScopedService<platform::LanguageRecognizer> use(std::make_shared<Cld2Recognizer>());
    EXPECT_EQ(LanguageGuess::detect("você pode me mandar o relatório até sexta?"), "Portuguese");
    EXPECT_EQ(LanguageGuess::detect("привет, как дела? давай встретимся завтра"), "Russian");
    EXPECT_EQ(LanguageGuess::detect("hallo, kannst du mir die Datei heute schicken?"), "German");
    // Wrong and unsure readings fall to the word lists.
    EXPECT_EQ(LanguageGuess::detect("manda o PR pro staging qdo der"), "Portuguese");
    EXPECT_EQ(LanguageGuess::detect("Ana Souza, Bruno Lima, Carla Dias"), std::nullopt);
    EXPECT_EQ(LanguageGuess::detect("obrigado"), "Portuguese");  // short: the lists alone
}

}  // namespace
}  // namespace scrivlet
