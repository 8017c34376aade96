/*
 * Runs Tokenizer against a really trained SentencePiece model and a tokenizer.json, checking the
 * ids it produces and how loading fails. The fixture writes a good pair of files before each test;
 * a test then replaces or removes one of them and calls Tokenizer::load on the same folder. The
 * expected ids combine two sources: special tokens take theirs from tokenizer.json, and other
 * pieces take SentencePiece's id plus one.
 */
#include "search/tokenizer.h"

#include "support/datarootfixture.h"
#include "testmodels.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace quorlin::search {
namespace {

class TokenizerTest : public quorlin::test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        test::writeTokenizerFiles(modelsPath());
    }

    QString file(const QString &name) const { return QDir(modelsPath()).filePath(name); }

    // A failed ASSERT leaves only this helper, not the test that called it. The file is flushed
    // and closed on return, so a load right afterwards sees the new content.
    void writeTokenizerJson(const QByteArray &json) const
    {
        QFile out(file(QStringLiteral("tokenizer.json")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(json);
    }
};

TEST_F(TokenizerTest, EncodesInTheXlmRobertaLayout)
{
    auto tokenizer = Tokenizer::load(modelsPath());
    ASSERT_TRUE(tokenizer.ok()) << tokenizer.error().message.toStdString();
    const QStringList vocabulary = test::trainedVocabulary();
    // The three raw special pieces hold ids 0 to 2, so the first ordinary piece is 3 and becomes 4
    // after the shift. The check for ids of at least 4 below depends on this order.
    ASSERT_EQ(vocabulary.mid(0, 3), (QStringList{QStringLiteral("<unk>"), QStringLiteral("<s>"), QStringLiteral("</s>")}));

    const QString text = QStringLiteral("오늘 회의에서 search model을 정리했다.");
    const std::vector<std::int32_t> ids = (*tokenizer)->encode(text);
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(ids.front(), 0);
    EXPECT_EQ(ids.back(), 2);
    EXPECT_EQ((*tokenizer)->tokenCount(text), static_cast<int>(ids.size()));
    // Every other id is SentencePiece's piece id plus one; the pieces spell the text again.
    QString spelled;
    // The first and last ids are the text's markers and are skipped. Subtracting one turns an id
    // back into an index of the vocabulary: 4 reads entry 3.
    for (std::size_t i = 1; i + 1 < ids.size(); ++i) {
        ASSERT_GE(ids[i], 4);
        spelled += vocabulary.at(ids[i] - 1);
    }
    // SentencePiece writes a space as U+2581 and puts one before the first word too, hence the
    // trim. The text must keep to characters of the training lines, as an unknown one would come
    // back as id 3.
    EXPECT_EQ(spelled.replace(QChar(0x2581), QLatin1Char(' ')).trimmed(), text);
}

TEST_F(TokenizerTest, EmptyTextAndUnknownCharacters)
{
    auto tokenizer = Tokenizer::load(modelsPath());
    ASSERT_TRUE(tokenizer.ok());
    EXPECT_EQ((*tokenizer)->encode(QString()), (std::vector<std::int32_t>{0, 2}));
    // A character the tokenizer never saw maps to "<unk>", never to SentencePiece's raw id + 1.
    const auto ids = (*tokenizer)->encode(QStringLiteral("龘"));
    // The raw id of "<unk>" is 0, so the plain shift would give 1, which tokenizer.json assigns to
    // "<pad>".
    EXPECT_NE(std::find(ids.begin(), ids.end(), 3), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 1), ids.end());
}

TEST_F(TokenizerTest, SpecialIdsComeFromTokenizerJson)
{
    // None of these ids matches the usual 0, 2 and 3, so values fixed in the code instead of read
    // from the file would fail here.
    writeTokenizerJson(R"({"added_tokens": [{"id": 5, "content": "<s>"}, {"id": 6, "content": "</s>"},
                                            {"id": 7, "content": "<unk>"}]})");
    auto tokenizer = Tokenizer::load(modelsPath());
    ASSERT_TRUE(tokenizer.ok()) << tokenizer.error().message.toStdString();
    EXPECT_EQ((*tokenizer)->encode(QString()), (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ((*tokenizer)->unknownId(), 7);
}

TEST_F(TokenizerTest, BadFilesFailWithAMessageNamingTheFile)
{
    struct Case {
        const char *name;
        QByteArray tokenizerJson; // empty: leave the file as written
        bool removeJson = false;
        bool removeModel = false;
        const char *fileNamed;
    };
    const Case cases[] = {
        {"model missing", {}, false, true, "sentencepiece.bpe.model"},
        {"tokenizer.json missing", {}, true, false, "tokenizer.json"},
        {"not JSON", "{\"added_tokens\": [", false, false, "tokenizer.json"},
        {"not an object", "[1, 2]", false, false, "tokenizer.json"},
        {"no added tokens", R"({"model": {}})", false, false, "tokenizer.json"},
        {"end token missing", R"({"added_tokens": [{"id": 0, "content": "<s>"}, {"id": 3, "content": "<unk>"}]})",
         false, false, "tokenizer.json"},
        {"id not a number", R"({"added_tokens": [{"id": "0", "content": "<s>"}]})", false, false,
         "tokenizer.json"},
    };
    for (const Case &c : cases) {
        // Both files are written anew for every case, so damage from one does not reach the next.
        // Without this, the model removed in the first case would still be missing in the second,
        // and the message could name the wrong file.
        test::writeTokenizerFiles(modelsPath());
        if (!c.tokenizerJson.isEmpty())
            writeTokenizerJson(c.tokenizerJson);
        if (c.removeJson)
            QFile::remove(file(QStringLiteral("tokenizer.json")));
        if (c.removeModel)
            QFile::remove(file(QStringLiteral("sentencepiece.bpe.model")));
        auto tokenizer = Tokenizer::load(modelsPath());
        ASSERT_FALSE(tokenizer.ok()) << c.name;
        EXPECT_TRUE(tokenizer.error().message.contains(QLatin1String(c.fileNamed)))
            << c.name << ": " << tokenizer.error().message.toStdString();
    }
}

TEST_F(TokenizerTest, CorruptModelFileFails)
{
    // tokenizer.json stays valid here, so the failure can come only from the model's content.
    QFile model(file(QStringLiteral("sentencepiece.bpe.model")));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
    model.write("not a sentencepiece model");
    // Closing flushes the bytes before load opens the same path; model is still in scope at that
    // point.
    model.close();
    EXPECT_FALSE(Tokenizer::load(modelsPath()).ok());
}

} // namespace
} // namespace quorlin::search
