// links: garner_common
// GB18030 figures: about 20 MB of stored text (Chinese and ASCII mixed as pages give it, and
// all ASCII) decoded and encoded by the table codec, whole and in pieces of about a megabyte cut
// after a line feed as the record store does, beside the plain iconv conversion the tables
// replaced; then the marked encodings, whole. MB/s counts GB18030 bytes (10^6 per MB) unless
// said otherwise. The time to fill the tables is taken once, at the first use in the process,
// before any benchmark runs.
#include "TextCodec.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QSysInfo>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <random>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype TargetBytes = 20 * 1000 * 1000;
constexpr qsizetype PieceBytes = 1 << 20;

// Records of fifteen values as the stored text block holds them: quoted where needed, values
// with line breaks, one record a line.
QString RealisticText(bool asciiOnly)
{
    static const QStringList mixedWords = {
        u"新浪新闻"_s, u"采集"_s, u"规则"_s, u"http://www.example.com/list?page=3&id=17"_s, u"价格"_s,
        u"2026-12-13 09:12:44"_s, u"Beijing"_s, u"\"\"quoted\"\""_s, u"a, b"_s, u"北京市海淀区"_s,
        u"<div class=\"\"item\"\">"_s, u"12.50"_s, u"第二行"_s, u"ok"_s, u"联系电话：010-12345678"_s};
    static const QStringList asciiWords = {
        u"news"_s, u"collect"_s, u"rule"_s, u"http://www.example.com/list?page=3&id=17"_s, u"price"_s,
        u"2026-12-13 09:12:44"_s, u"Beijing"_s, u"\"\"quoted\"\""_s, u"a, b"_s, u"Haidian District"_s,
        u"<div class=\"\"item\"\">"_s, u"12.50"_s, u"second line"_s, u"ok"_s, u"phone: 010-12345678"_s};
    const QStringList &words = asciiOnly ? asciiWords : mixedWords;
    std::mt19937 random(20261213);
    QString text;
    qsizetype bytes = 0;
    while (bytes < TargetBytes) {
        QString record;
        for (int f = 0; f < 15; ++f) {
            if (f > 0)
                record += u',';
            record += u'"';
            const int parts = 1 + int(random() % 5);
            for (int i = 0; i < parts; ++i) {
                if (i > 0)
                    record += (random() % 7 == 0) ? u"\r\n"_s : u" "_s;
                record += words[random() % words.size()];
            }
            record += u'"';
        }
        record += u"\r\n"_s;
        bytes += ToAnsi(record).size();
        text += record;
    }
    return text;
}

// The conversion the tables replaced: iconv over the whole text.
const char *NativeUtf16()
{
    return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
}

void IconvDecode(const QByteArray &bytes, QString &result)
{
    static const iconv_t decoder = iconv_open(NativeUtf16(), "GB18030");
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    result.resize(bytes.size());
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *out = reinterpret_cast<char *>(result.data());
    size_t outLeft = size_t(bytes.size()) * sizeof(char16_t);
    while (inLeft > 0) {
        if (iconv(decoder, &in, &inLeft, &out, &outLeft) != size_t(-1) || errno == E2BIG)
            break;
        const char16_t replacement = QChar::ReplacementCharacter;
        memcpy(out, &replacement, sizeof replacement);
        out += sizeof replacement;
        outLeft -= sizeof replacement;
        ++in;
        --inLeft;
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    }
    result.truncate(reinterpret_cast<const QChar *>(out) - result.constData());
}

void IconvEncode(const QString &text, QByteArray &result)
{
    static const iconv_t encoder = iconv_open("GB18030", NativeUtf16());
    iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    result.resize(text.size() * 4);
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(text.constData()));
    size_t inLeft = size_t(text.size()) * sizeof(char16_t);
    char *out = result.data();
    size_t outLeft = size_t(result.size());
    while (inLeft > 0) {
        if (iconv(encoder, &in, &inLeft, &out, &outLeft) != size_t(-1) || errno == E2BIG)
            break;
        *out++ = '?';
        --outLeft;
        in += sizeof(char16_t);
        inLeft -= sizeof(char16_t);
        iconv(encoder, nullptr, nullptr, nullptr, nullptr);
    }
    result.truncate(out - result.constData());
}

struct TSample
{
    QString Text;
    QByteArray Bytes;
};

TSample MakeSample(bool asciiOnly)
{
    TSample sample;
    sample.Text = RealisticText(asciiOnly);
    sample.Bytes = ToAnsi(sample.Text);
    return sample;
}

const TSample &Sample(bool asciiOnly)
{
    static const TSample mixed = MakeSample(false);
    static const TSample ascii = MakeSample(true);
    return asciiOnly ? ascii : mixed;
}

// Arguments: the sample (0 mixed, 1 all ASCII) and, where given, where the result goes: to a
// new buffer each time that grows as the pieces come (0), to one kept from the last time (1),
// which shows the conversion alone (a first touch of fresh memory costs more than converting
// into it), or to a new buffer reserved for the whole first (2).
void Report(benchmark::State &state, qsizetype gbBytes)
{
    state.counters["MB_per_s"] = benchmark::Counter(double(gbBytes) / 1e6 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["GB18030_MB"] = double(gbBytes) / 1e6;
    QString label = state.range(0) ? u"ascii"_s : u"mixed"_s;
    if (state.range(1) == 1)
        label += u", buffer kept"_s;
    else if (state.range(1) == 2)
        label += u", new buffer reserved for the whole"_s;
    state.SetLabel(label.toStdString());
}

template <typename TBuffer>
void PrepareBuffer(benchmark::State &state, TBuffer &buffer, qsizetype wholeSize = 0)
{
    if (state.range(1) == 1) {
        buffer.resize(0); // keeps the capacity
        return;
    }
    buffer = TBuffer();
    if (state.range(1) != 2)
        return;
    if constexpr (std::is_same_v<TBuffer, QString>)
        ReserveDecoded(buffer, wholeSize, TTextEncoding::Ansi);
    else
        ReserveEncoded(buffer, wholeSize, TTextEncoding::Ansi);
}

void BM_DecodeWhole(benchmark::State &state)
{
    const TSample &sample = Sample(state.range(0) != 0);
    for (auto _ : state) {
        QString text = FromAnsi(sample.Bytes);
        benchmark::DoNotOptimize(text.data());
    }
    Report(state, sample.Bytes.size());
}

void BM_DecodePieces(benchmark::State &state)
{
    const TSample &sample = Sample(state.range(0) != 0);
    const QByteArrayView bytes(sample.Bytes);
    QString text;
    for (auto _ : state) {
        PrepareBuffer(state, text, bytes.size());
        for (qsizetype from = 0; from < bytes.size();) {
            qsizetype cut = bytes.indexOf('\n', qMin(from + PieceBytes, bytes.size() - 1));
            cut = cut < 0 ? bytes.size() : cut + 1;
            AppendDecoded(text, bytes.sliced(from, cut - from), TTextEncoding::Ansi);
            from = cut;
        }
        benchmark::DoNotOptimize(text.data());
    }
    if (text != sample.Text)
        state.SkipWithError("the pieces read differently from the whole");
    Report(state, sample.Bytes.size());
}

void BM_DecodeIconv(benchmark::State &state)
{
    const TSample &sample = Sample(state.range(0) != 0);
    QString text;
    for (auto _ : state) {
        PrepareBuffer(state, text);
        IconvDecode(sample.Bytes, text);
        benchmark::DoNotOptimize(text.data());
    }
    if (text != sample.Text)
        state.SkipWithError("iconv reads the sample differently");
    Report(state, sample.Bytes.size());
}

void BM_EncodeWhole(benchmark::State &state)
{
    const TSample &sample = Sample(state.range(0) != 0);
    for (auto _ : state) {
        QByteArray bytes = ToAnsi(sample.Text);
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, sample.Bytes.size());
}

void BM_EncodePieces(benchmark::State &state)
{
    const TSample &sample = Sample(state.range(0) != 0);
    const QStringView text(sample.Text);
    // About a megabyte of bytes a piece: half a million units of mostly two-byte text.
    const qsizetype pieceUnits = PieceBytes / 2;
    QByteArray bytes;
    for (auto _ : state) {
        PrepareBuffer(state, bytes, text.size());
        for (qsizetype from = 0; from < text.size();) {
            qsizetype cut = text.indexOf(u'\n', qMin(from + pieceUnits, text.size() - 1));
            cut = cut < 0 ? text.size() : cut + 1;
            AppendEncoded(bytes, text.sliced(from, cut - from), TTextEncoding::Ansi);
            from = cut;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    if (bytes != sample.Bytes)
        state.SkipWithError("the pieces write differently from the whole");
    Report(state, sample.Bytes.size());
}

void BM_EncodeIconv(benchmark::State &state)
{
    const TSample &sample = Sample(state.range(0) != 0);
    QByteArray bytes;
    for (auto _ : state) {
        PrepareBuffer(state, bytes);
        IconvEncode(sample.Text, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    if (bytes != sample.Bytes)
        state.SkipWithError("iconv writes the sample differently");
    Report(state, sample.Bytes.size());
}

// The marked encodings of the same mixed text, whole, beside the Qt functions the old code used
// for UTF-8. Arguments: the encoding (1 UTF-8, 2 UTF-16 LE) and the sample. MB/s counts the
// bytes of that encoding.
TTextEncoding MarkedEncoding(benchmark::State &state)
{
    return state.range(0) == 1 ? TTextEncoding::Utf8Bom : TTextEncoding::Utf16LeBom;
}

void ReportMarked(benchmark::State &state, qsizetype bytes)
{
    state.counters["MB_per_s"] = benchmark::Counter(double(bytes) / 1e6 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.SetLabel(std::string(state.range(0) == 1 ? "UTF-8" : "UTF-16 LE") + (state.range(1) ? ", ascii" : ", mixed"));
}

void BM_DecodeMarked(benchmark::State &state)
{
    const QByteArray bytes = EncodeText(Sample(state.range(1) != 0).Text, MarkedEncoding(state));
    for (auto _ : state) {
        TDecodedText decoded = DecodeText(bytes);
        benchmark::DoNotOptimize(decoded.Text.data());
    }
    ReportMarked(state, bytes.size());
}

void BM_EncodeMarked(benchmark::State &state)
{
    const QString &text = Sample(state.range(1) != 0).Text;
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray bytes = EncodeText(text, MarkedEncoding(state));
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    ReportMarked(state, size);
}

void BM_DecodeQtUtf8(benchmark::State &state)
{
    const QByteArray bytes = Sample(state.range(1) != 0).Text.toUtf8();
    for (auto _ : state) {
        QString text = QString::fromUtf8(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    ReportMarked(state, bytes.size());
}

void BM_EncodeQtUtf8(benchmark::State &state)
{
    const QString &text = Sample(state.range(1) != 0).Text;
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray bytes = text.toUtf8();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    ReportMarked(state, size);
}

void MarkedSamples(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);
}

void Utf8Samples(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
}

void Samples(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({0, 0})->Args({1, 0})->Unit(benchmark::kMillisecond);
}

void SamplesAndKeptBuffers(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
}

void SamplesAndBuffers(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({0, 0})->Args({0, 1})->Args({0, 2})->Args({1, 0})->Args({1, 1})->Args({1, 2});
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DecodeWhole)->Apply(Samples);
BENCHMARK(BM_DecodePieces)->Apply(SamplesAndBuffers);
BENCHMARK(BM_DecodeIconv)->Apply(SamplesAndKeptBuffers);
BENCHMARK(BM_EncodeWhole)->Apply(Samples);
BENCHMARK(BM_EncodePieces)->Apply(SamplesAndBuffers);
BENCHMARK(BM_EncodeIconv)->Apply(SamplesAndKeptBuffers);
BENCHMARK(BM_DecodeMarked)->Apply(MarkedSamples);
BENCHMARK(BM_DecodeQtUtf8)->Apply(Utf8Samples);
BENCHMARK(BM_EncodeMarked)->Apply(MarkedSamples);
BENCHMARK(BM_EncodeQtUtf8)->Apply(Utf8Samples);

} // namespace

int main(int argc, char **argv)
{
    // The tables are filled at the first text that is not all ASCII; nothing before this line
    // converts any.
    QElapsedTimer timer;
    timer.start();
    const QString first = FromAnsi("\xD6\xD0");
    const qint64 nanoseconds = timer.nsecsElapsed();
    std::printf("GB18030 tables filled at first use in %.2f ms (%s)\n", double(nanoseconds) / 1e6,
                first == u"中"_s ? "reads correctly" : "READS WRONGLY");

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
