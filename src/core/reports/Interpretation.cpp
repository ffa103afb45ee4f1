#include "core/reports/Interpretation.h"

#include "base/LeadingNumber.h"
#include "core/store/RecordSet.h"
#include "core/store/Schema.h"

namespace velmar {

namespace Interpretation {

namespace {

// N1 … C3: for each factor the high, average and low paragraph.
const QStringList &paragraphs()
{
    static const QStringList texts = {
        // N
        QStringLiteral("بيماراني که معمولاً گرفتار حالات نوروتيک يا عصبي مي شوند در اين شاخص نمره بيشتري مي گيرند. ممکن است اين افراد در خطر ابتلا به برخي از اختلالات روانپزشکي باشند البته بايد توجه داشت که نمرات بالا در اين شاخص به معناي آسيب شناسي رواني نيست. به طور کلي اين افراد حساس هيجاني و زود دچار احساسات منفي و ناراحت کننده مي شوند فرد مضطربي هستند. هميشه زندگيشان با افسردگي، اضطرب و خشم دروني آميخته است. براي تغيير دادن شخصيت وقت دراز مدتي لازم دارند"),
        QStringLiteral("معمولا افرادي آرام و در برابر فشار رواني مقاومت مي کنند اما گاهي احساس گناه، خشم يا غمگيني مي کنند گاهي هيجانتان پايدار است و گاهي نه. احتمالا خيلي آدم خوشحال و آرامي نيستند. ولي ناراحت و نا آرام هم نيستند"),
        QStringLiteral("به طور کلي از نظر عاطفي افراد با ثباتي به شمار مي روند. اين افراد معمولاً آرام داراي خلقي يک نواخت و راحت بوده و به آساني مي توانند بدون برآشفتگي و مشکل رفتاري با موقعيت هاي بغرنج و استرس زا روبه رو شوند هيجانتان پايداري دارند. دمدمي مزاج نيستند و اضطراب و افسردگي و استرس را کمتر به خانه ذهنشان راه مي دهند"),
        // E
        QStringLiteral("افراد برونگر ، اجتماعي، خونگرم، فعال و بسيار سر زنده هستند دوست دارند حتي کارهايي را که مي شود تنهايي انجام داد با جمع انجام دهند و از معاشرت با ديگران لذت مي برند. آنها تمايل به شرکت در اجتماعات و مهماني ها را دارند. در عمل قاطع، فعال و حراف يا اهل گفتگو هستند. هيجان و تحرک را دوست دارند و به موفقيت در آينده اميدوارند"),
        QStringLiteral("اين افراد از نظر فعاليت و شور و شوق در حد متوسط است. از مصاحبت و همنشيني با ديگران لذت مي برد اما در عين حال از تنهايي و خلوت هم خوشش مي آيد"),
        QStringLiteral("اين افراد درونگرا، تودار هستند. تنهايي را  بيشتر دوست دارند. دوست دارند هر کاري را بدون حضور ديگران انجام دهند، به تنها بودن ، مصاحبت با چند آشناي نزديک رغبت بيشتري دارند. اينها افرادي محافظه کار، تک رو و مستقل هستندولي به هيچ وجه تنبل يا کند و دوست نداشتني نيستند. معمولا تنها و خجالتي هستند ولي به معناي داشتن اضطراب اچتماعي نيست. درونگرايان کنجکاو هستند و معمولا علاقه زيادي به پژوهش دارند "),
        // O
        QStringLiteral("افراد تجربه پذير انسانهايي هستند که کنجکاو بوده و زندگي آنها سرشار از تجربه است. اين افراد طالب لذت بردن از نظريه هاي جديد و ارزش هاي غير متعارف هستند. از امتحان کردن شرايط و تجارب جديد و تازه خوششان مي آيد اين افراد نايل به زير سوال بردن منابع قدرت هستند و علاقه مند به آزاداي در امور اخلاقي و اجتماعي و ديدگاه هاي سياسي هستند"),
        QStringLiteral("اين افراد اهل عمل هستند در انجام کارها ترجيح مي دهد از روش هاي عملي استفاده کند اما به راههاي جديد هم توجه دارد"),
        QStringLiteral("اين افراد اهل خيالبافي و رويا پردازي نيستند و در رفتار متعارف و در ظاهر محافظه کار به نظر مي رسند.آنها موضوع هاي رايج را بهتر از موارد نادر مي پسندند و پاسخ هاي هيجاني آنها آرام و نهفته است"),
        // A
        QStringLiteral("افرادي نوع دوست، دل رحم ، خوش قلب و آماده کمک به ديگران هستندو از اختلاف و کشمکش دوري مي کنند"),
        QStringLiteral("معمولاً خونگرم و قابل اعتماد و سازگار هستند اما گاهي خودراي و رقابت جو مي شود"),
        QStringLiteral("اين افراد خشک، شکاک و رقابت جو هستندو معمولا خشم و عصبانيت خود را بي پرده و صريح ابراز مي کنند"),
        // C
        QStringLiteral("افرادي دقيق، وسواسي ، وقت شناس و قابل اعتماد هستند. اين افرادداراي اهداف مشخص در زندگي هستند و براي دستيابي به اهداف خود مصرانه تلاش مي کنند"),
        QStringLiteral("اين افراد اهداف مشخصي دارند اما اگر در دستيابي به آنها با مشکل مواجه شوند براي رسيدن به آنها تلاش زيادي نخواهند کرد"),
        QStringLiteral("نمره پايين رانبايد افرادي فاقد پايبندي به اصول اخلاقي دانست، بلکه اين افراد دقت کافي را براي انجام کارها از خود نشان نمي دهند و در جهت رسيدن به اهداف خود نيز چندان مصر و پيگير نيستند"),
    };
    return texts;
}

QString heading(Factor factor)
{
    switch (factor) {
    case Factor::N: return QStringLiteral("از لحاظ عصبيت: ");
    case Factor::E: return QStringLiteral("از لحاظ برونگرايي: ");
    case Factor::O: return QStringLiteral("از لحاظ باز بودن به تجربه: ");
    case Factor::A: return QStringLiteral("از لحاظ موافق بودن: ");
    case Factor::C: return QStringLiteral("از لحاظ با وجدان بودن: ");
    }
    return {};
}

} // namespace

QString paragraph(Factor factor, Level level)
{
    return paragraphs().at(int(factor) * 3 + int(level) - 1);
}

Level levelFor(const QString &tScore)
{
    const double t = leadingNumber(tScore);
    return t < 45 ? Level::Low : t <= 55 ? Level::Average : Level::High;
}

QString build(const QStringList &tScores, const QString &caveat)
{
    const QString lineBreak = QStringLiteral("\r\n");
    QString text = caveat.isEmpty() ? QString() : caveat + lineBreak + lineBreak;
    for (Factor f : kFactors) {
        if (f != Factor::N)
            text += lineBreak + lineBreak + u' ';
        text += heading(f) + lineBreak + paragraph(f, levelFor(tScores.value(int(f))));
    }
    return text;
}

} // namespace Interpretation

bool ensureSubjectRow(const DataStore &store, const QString &code, QString *error)
{
    RecordSet subject(store, Tables::IDE);
    subject.select(Fields::Code, code);
    if (subject.readFailed()) {
        *error = subject.lastError();
        return false;
    }
    if (!subject.atEnd())
        return true;
    subject.add();
    subject.set(Fields::Code, code);
    if (subject.commit())
        return true;
    *error = subject.lastError();
    return false;
}

SavedInterpretation::SavedInterpretation(const DataStore &store)
    : m_store(store)
{
}

SavedInterpretation::~SavedInterpretation() = default;

bool SavedInterpretation::BindSavedInterpretation(const QString &code, QString *error)
{
    m_code = code;
    m_row = std::make_unique<RecordSet>(m_store, Tables::IDE);
    m_row->select(Fields::Code, code);
    if (!m_row->atEnd())
        return true;
    // No subject row to hold it: the interpretation goes to the subject's row of Otherr.
    m_row = std::make_unique<RecordSet>(m_store, Tables::Otherr);
    m_row->select(Fields::Code, code);
    if (m_row->atEnd() && !m_row->readFailed()) {
        m_row->add();
        m_row->set(Fields::Code, code);
        if (m_row->commit())
            m_row->select(Fields::Code, code);
    }
    if (!m_row->atEnd())
        return true;
    *error = m_row->lastError();
    m_row.reset();
    return false;
}

QString SavedInterpretation::text() const
{
    return m_row && !m_row->atEnd() ? m_row->get(Fields::Tafsirr) : QString();
}

bool SavedInterpretation::save(const QString &text, QString *error)
{
    if (!m_row || m_row->atEnd()) {
        *error = QStringLiteral("no row to hold the interpretation");
        return false;
    }
    m_row->set(Fields::Tafsirr, text);
    if (m_row->commit())
        return true;
    *error = m_row->lastError();
    m_row->select(Fields::Code, m_code); // the unwritten text stays in the panel, not here
    return false;
}

} // namespace velmar
