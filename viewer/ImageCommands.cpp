/*
 * Holds the table of picture commands and builds the operations that carry them out. A command
 * pairs an id and a text with an optional function listing its dialog fields and a factory. The
 * factory turns the entered values into captured copies and returns an operation, which can
 * therefore run after the dialog is gone. Operations either change the picture they get or put new
 * pictures into created; table commands of the second kind are marked with createsDocuments.
 * crop(), mix() and combine() stand outside the table because they need a selection or other
 * pictures.
 */
#include "ImageCommands.h"

#include "ImageOperations.h"

#include <QPolygon>

#include <algorithm>

namespace ImageCommands {

namespace {

using Values = QList<double>;
using Op = CDemoDoc::Operation;
using namespace ImageOperations;

// An operation without values that changes the picture in place.
ImageCommand simple(int id, const QString &text, void (*call)(Magick::Image &))
{
    // Two layers: the outer function takes the dialog values, unused here, and the inner one does
    // the work on the picture later.
    return {id, text, {}, [call](const Values &, const OperationContext &) -> Op {
                return [call](Magick::Image &image, std::vector<NewImage> &) { call(image); };
            }};
}

// Makes a filter command with a fixed kernel. The coefficients are captured by value, so they
// outlive the temporary list they were passed in.
ImageCommand kernel(int id, const QString &text, std::vector<int> k, int divisor, int offset)
{
    return {id, text, {}, [k, divisor, offset](const Values &, const OperationContext &) -> Op {
                return [k, divisor, offset](Magick::Image &image, std::vector<NewImage> &) {
                    filter(image, k, divisor, offset);
                };
            }};
}

ImageCommand lightStep(int id, const QString &text, int brightness, int contrast)
{
    return {id, text, {}, [brightness, contrast](const Values &, const OperationContext &) -> Op {
                return [brightness, contrast](Magick::Image &image, std::vector<NewImage> &) {
                    light(image, brightness, contrast);
                };
            }};
}

ImageCommand remap(int id, const QString &text, int type, double factor)
{
    return {id, text, {}, [type, factor](const Values &, const OperationContext &) -> Op {
                return [type, factor](Magick::Image &image, std::vector<NewImage> &) {
                    circleTransform(image, type, 0, factor);
                };
            }};
}

// The context is copied into the operation because its title and number are needed when the split
// runs, which may be after the caller's context is gone.
ImageCommand splitInto(int id, const QString &text, Split model)
{
    ImageCommand command{id, text, {}, [model](const Values &, const OperationContext &context) -> Op {
                             return [model, context](Magick::Image &image, std::vector<NewImage> &created) {
                                 created = split(image, model, context.title, context.number);
                             };
                         }};
    command.createsDocuments = true;
    return command;
}

QList<ImageCommand> build()
{
    // find() stops at the first match, so two rows must not share an id.
    QList<ImageCommand> table;
    table << simple(32774, QStringLiteral("عكس أفقي"), mirror)
          << simple(32775, QStringLiteral("قلب رأسي"), flip)
          << simple(32777, QStringLiteral("سالب"), negative)
          << simple(32778, QStringLiteral("تدرج رمادي"), grayScale)
          << simple(32855, QStringLiteral("تدوير لليسار"), rotateLeft)
          << simple(32856, QStringLiteral("تدوير لليمين"), rotateRight);

    table << ImageCommand{
        32779, QStringLiteral("تدوير..."),
        [](const Magick::Image &) {
            // The factory below reads the values by position: 0 angle, 1 interpolation, 2 corners,
            // 3 keep size. Reordering the fields means reordering those reads too, and the same
            // holds for the other commands with fields.
            return QList<ParamSpec>{
                {QStringLiteral("الزاوية (درجة)"), ParamSpec::Double, -360, 360, 12.345, {}, 3},
                {QStringLiteral("طريقة الاستيفاء"), ParamSpec::Choice, 0, 0, 1,
                 {QStringLiteral("أقرب جار"), QStringLiteral("ثنائي خطي"), QStringLiteral("تكعيبي"),
                  QStringLiteral("تكعيبي 2"), QStringLiteral("B-spline"), QStringLiteral("لانكزوس"),
                  QStringLiteral("هيرمايت")}},
                {QStringLiteral("ملء الأركان"), ParamSpec::Choice, 0, 0, 0,
                 {QStringLiteral("لون النقطة (0،0)"), QStringLiteral("أسود"), QStringLiteral("الخلفية"),
                  QStringLiteral("تكرار الصورة"), QStringLiteral("تكرار الحافة"), QStringLiteral("انعكاس"),
                  QStringLiteral("شفاف")}},
                {QStringLiteral("الإبقاء على الحجم"), ParamSpec::Check, 0, 1, 0, {}},
            };
        },
        [](const Values &v, const OperationContext &) -> Op {
            // The angle travels as thousandths of a degree, as the dialog keeps it.
            const int thousandths = int(std::lround(v.value(0) * 1000));
            // A choice arrives as its index, so the order of the names in the list decides the
            // number rotate() gets. value() gives 0 for a missing entry instead of reading past
            // the end.
            const int interpolation = int(v.value(1)), overflow = int(v.value(2));
            const bool keep = v.value(3) != 0;
            return [=](Magick::Image &image, std::vector<NewImage> &) {
                rotate(image, thousandths / 1000.0, interpolation, overflow, keep);
            };
        }};

    table << ImageCommand{
        32794, QStringLiteral("تغيير الحجم..."),
        [](const Magick::Image &image) {
            return QList<ParamSpec>{
                {QStringLiteral("العرض"), ParamSpec::Int, 1, 16000, double(image.columns()), {}},
                {QStringLiteral("الارتفاع"), ParamSpec::Int, 1, 16000, double(image.rows()), {}},
                {QStringLiteral("النسبة %"), ParamSpec::Double, 1, 1000, 100, {}, 1},
                {QStringLiteral("الطريقة"), ParamSpec::Choice, 0, 0, 1,
                 {QStringLiteral("سريعة"), QStringLiteral("ثنائية خطية"), QStringLiteral("تكعيبية"),
                  QStringLiteral("لانكزوس")}},
            };
        },
        [](const Values &v, const OperationContext &) -> Op {
            // The percentage scales the chosen width and height.
            const double scale = v.value(2, 100) / 100.0;
            // 800 by 600 at 50 % gives 400 by 300. Width and height are taken as entered, so
            // nothing here holds the proportions.
            const int w = int(std::lround(v.value(0) * scale)), h = int(std::lround(v.value(1) * scale));
            const int mode = int(v.value(3));
            return [=](Magick::Image &image, std::vector<NewImage> &) { resample(image, w, h, mode); };
        }};

    table << ImageCommand{
        32798, QStringLiteral("تنقيط..."),
        [](const Magick::Image &) {
            return QList<ParamSpec>{{QStringLiteral("الطريقة"), ParamSpec::Choice, 0, 0, 0,
                                     {QStringLiteral("Floyd-Steinberg"), QStringLiteral("Riemersma"),
                                      QStringLiteral("مرتب 2x2"), QStringLiteral("مرتب 4x4"),
                                      QStringLiteral("مرتب 8x8")}}};
        },
        [](const Values &v, const OperationContext &) -> Op {
            const int method = int(v.value(0));
            return [=](Magick::Image &image, std::vector<NewImage> &) { dither(image, method); };
        }};

    table << ImageCommand{
        32799, QStringLiteral("عتبة..."),
        [](const Magick::Image &image) {
            // The dialog opens at the picture's own mean level instead of a fixed number, so this
            // function needs the real picture.
            return QList<ParamSpec>{
                {QStringLiteral("المستوى"), ParamSpec::Int, 0, 255, double(meanLevel(image)), {}}};
        },
        [](const Values &v, const OperationContext &) -> Op {
            const int level = int(v.value(0));
            return [=](Magick::Image &image, std::vector<NewImage> &) { threshold(image, level); };
        }};

    table << ImageCommand{
        32808, QStringLiteral("تلوين..."),
        [](const Magick::Image &) {
            // Two methods share three number fields, hence the double labels. The range of -255 to
            // 255 suits the shift; colouring narrows it afterwards.
            return QList<ParamSpec>{
                {QStringLiteral("الطريقة"), ParamSpec::Choice, 0, 0, 0,
                 {QStringLiteral("تلوين (صبغة وإشباع)"), QStringLiteral("إزاحة الأحمر والأخضر والأزرق")}},
                {QStringLiteral("الصبغة / الأحمر"), ParamSpec::Int, -255, 255, 50, {}},
                {QStringLiteral("الإشباع / الأخضر"), ParamSpec::Int, -255, 255, 150, {}},
                {QStringLiteral("المزج % / الأزرق"), ParamSpec::Int, -255, 255, 100, {}},
            };
        },
        [](const Values &v, const OperationContext &) -> Op {
            const bool shift = v.value(0) != 0;
            const int a = int(v.value(1)), b = int(v.value(2)), c = int(v.value(3));
            return [=](Magick::Image &image, std::vector<NewImage> &) {
                // A shift takes negative amounts as they are. Colouring clamps them instead: -30
                // for the hue becomes 0, and a blend of 150 becomes 100 and then 1.0, since
                // colorize() is given a fraction.
                if (shift)
                    shiftRgb(image, a, b, c);
                else
                    colorize(image, std::clamp(a, 0, 255), std::clamp(b, 0, 255), std::clamp(c, 0, 100) * 0.01);
            };
        }};

    table << lightStep(32809, QStringLiteral("تفتيح"), 20, 0) << lightStep(32810, QStringLiteral("تعتيم"), -20, 0)
          << lightStep(32811, QStringLiteral("تباين أكثر"), 0, 25)
          << lightStep(32900, QStringLiteral("تباين أقل"), 0, -25);

    table << ImageCommand{
        32863, QStringLiteral("جاما..."),
        [](const Magick::Image &) {
            return QList<ParamSpec>{{QStringLiteral("القيمة"), ParamSpec::Double, 0.1, 5, 1.23, {}, 2}};
        },
        [](const Values &v, const OperationContext &) -> Op {
            // The fallback repeats the field's default, so an empty list of values gives the same
            // as an untouched dialog.
            const double value = v.value(0, 1.23);
            return [=](Magick::Image &image, std::vector<NewImage> &) { gamma(image, value); };
        }};

    // In the blurring and sharpening rows the coefficients add up to the divisor: 8 + 8 × 1 = 16,
    // the 5×5 kernel 52, and 15 - 8 = 7. A changed coefficient needs a changed divisor to keep
    // that balance. The edge and relief rows add up to 0 and bring an offset instead.
    table << kernel(32813, QStringLiteral("تمويه"), {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0)
          << kernel(32814, QStringLiteral("تنعيم"), {1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0)
          << kernel(32896, QStringLiteral("غاوس 3×3"), {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0)
          << kernel(32897, QStringLiteral("غاوس 5×5"),
                    {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0}, 52, 0)
          << kernel(32815, QStringLiteral("توضيح"), {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7, 0)
          << kernel(32816, QStringLiteral("حواف (خطي)"), {-1, -1, -1, -1, 8, -1, -1, -1, -1}, -1, 255)
          << kernel(32812, QStringLiteral("نقش بارز"), {0, 0, -1, 0, 0, 0, 1, 0, 0}, 0, 127);

    table << ImageCommand{32865, QStringLiteral("إضافة تشويش"), {},
                          [](const Values &, const OperationContext &) -> Op {
                              return [](Magick::Image &image, std::vector<NewImage> &) { noise(image, 50); };
                          }}
          << ImageCommand{32864, QStringLiteral("وسيط"), {},
                          [](const Values &, const OperationContext &) -> Op {
                              return [](Magick::Image &image, std::vector<NewImage> &) { median(image, 3); };
                          }}
          << ImageCommand{32817, QStringLiteral("تآكل"), {},
                          [](const Values &, const OperationContext &) -> Op {
                              return [](Magick::Image &image, std::vector<NewImage> &) { erode(image, 2); };
                          }}
          << ImageCommand{32818, QStringLiteral("تمدد"), {},
                          [](const Values &, const OperationContext &) -> Op {
                              return [](Magick::Image &image, std::vector<NewImage> &) { dilate(image, 2); };
                          }}
          << simple(32898, QStringLiteral("خطوط كفافية"), contour)
          << simple(32914, QStringLiteral("حواف (غير خطي)"), edge)
          << ImageCommand{32901, QStringLiteral("ارتعاش"), {},
                          [](const Values &, const OperationContext &) -> Op {
                              return [](Magick::Image &image, std::vector<NewImage> &) { jitter(image, 2); };
                          }};

    table << remap(32904, QStringLiteral("قرص"), 1, 100) << remap(32905, QStringLiteral("بروز"), 0, 100)
          << remap(32906, QStringLiteral("لف"), 2, 100) << remap(32907, QStringLiteral("أسطوانة"), 3, 100)
          << remap(32909, QStringLiteral("زجاج الحمام"), 4, 1);

    table << simple(32803, QStringLiteral("ألوان زائفة"), pseudoColors);

    // These are the six models that combineModel() offers for the way back, so a new one also
    // needs an entry there and in combineParams(), and a look at combineChannelCount().
    table << splitInto(32800, QStringLiteral("فصل إلى RGB"), Split::Rgb)
          << splitInto(32802, QStringLiteral("فصل إلى HSL"), Split::Hsl)
          << splitInto(32801, QStringLiteral("فصل إلى YUV"), Split::Yuv)
          << splitInto(32881, QStringLiteral("فصل إلى YIQ"), Split::Yiq)
          << splitInto(32882, QStringLiteral("فصل إلى XYZ"), Split::Xyz)
          << splitInto(32887, QStringLiteral("فصل إلى CMYK"), Split::Cmyk);

    ImageCommand transform{32880, QStringLiteral("تحويل فورييه..."),
                           [](const Magick::Image &) {
                               return QList<ParamSpec>{
                                   {QStringLiteral("الجزء الحقيقي"), ParamSpec::Check, 0, 1, 1, {}},
                                   {QStringLiteral("الجزء التخيلي"), ParamSpec::Check, 0, 1, 1, {}},
                                   {QStringLiteral("المقدار"), ParamSpec::Check, 0, 1, 1, {}},
                                   {QStringLiteral("الطور"), ParamSpec::Check, 0, 1, 1, {}},
                               };
                           },
                           [](const Values &v, const OperationContext &context) -> Op {
                               // The braces fill FftParts by position, so the four check boxes
                               // must stay in the order of its members. A ticked box arrives as 1.
                               const FftParts parts{v.value(0) != 0, v.value(1) != 0, v.value(2) != 0, v.value(3) != 0};
                               return [context, parts](Magick::Image &image, std::vector<NewImage> &created) {
                                   created = fft(image, context.number, parts);
                               };
                           }};
    // Must be set before the command is copied into the table, as the copy would not see a later
    // change.
    transform.createsDocuments = true;
    table << transform;

    table << ImageCommand{
        32883, QStringLiteral("إصلاح..."),
        [](const Magick::Image &) {
            return QList<ParamSpec>{
                {QStringLiteral("نصف القطر"), ParamSpec::Double, 0.01, 0.25, 0.25, {}, 2},
                {QStringLiteral("عدد المرات"), ParamSpec::Int, 1, 50, 2, {}},
                {QStringLiteral("نظام الألوان"), ParamSpec::Choice, 0, 0, 0,
                 {QStringLiteral("RGB"), QStringLiteral("HSL"), QStringLiteral("YUV"), QStringLiteral("YIQ"),
                  QStringLiteral("XYZ")}},
            };
        },
        [](const Values &v, const OperationContext &) -> Op {
            const double radius = v.value(0, 0.25);
            const int iterations = int(v.value(1, 2)), space = int(v.value(2));
            return [=](Magick::Image &image, std::vector<NewImage> &) { repair(image, radius, iterations, space); };
        }};

    ImageCommand jpeg{
        32918, QStringLiteral("ضغط JPEG..."),
        [](const Magick::Image &) {
            return QList<ParamSpec>{{QStringLiteral("الجودة"), ParamSpec::Int, 1, 100, 50, {}}};
        },
        [](const Values &v, const OperationContext &context) -> Op {
            const int quality = int(v.value(0, 50));
            return [quality, context](Magick::Image &image, std::vector<NewImage> &created) {
                qint64 size = 0;
                // The result goes into a new document and image is not assigned to. The byte count
                // comes back through size and ends up in the title, next to the running number and
                // the quality.
                Magick::Image back = jpegRoundTrip(image, quality, &size);
                created.push_back({back, QStringLiteral("ضغط JPEG %1، الجودة %2، الحجم %3 بايت")
                                             .arg(context.number)
                                             .arg(quality)
                                             .arg(size)});
            };
        }};
    jpeg.createsDocuments = true;
    table << jpeg;
    return table;
}

} // namespace

const QList<ImageCommand> &all()
{
    // Built at the first call and unchanged afterwards, so pointers from find() and references
    // into the table stay valid until the program ends.
    static const QList<ImageCommand> table = build();
    return table;
}

const ImageCommand *find(int id)
{
    for (const ImageCommand &command : all()) {
        if (command.id == id)
            return &command;
    }
    // An id that is not in the table gives null, so callers must test for it.
    return nullptr;
}

QString undoText(int steps)
{
    return QStringLiteral("تراجع (%1)").arg(steps);
}

namespace {

// Expects the closed five-point form with a horizontal side first: (10,20), (13,20), (13,22),
// (10,22), (10,20) passes. The same shape starting with a vertical side fails, and so does one
// turned by 45 degrees.
bool isAxisAlignedRectangle(const QList<QPoint> &points)
{
    if (points.size() != 5 || points.constFirst() != points.constLast())
        return false;
    return points[0].y() == points[1].y() && points[1].x() == points[2].x() && points[2].y() == points[3].y()
           && points[3].x() == points[0].x();
}

ImageOperations::Split combineModel(const QList<double> &values)
{
    // The order must match the names in combineParams(), whose index selects the entry.
    static constexpr Split models[] = {Split::Rgb, Split::Hsl, Split::Yuv, Split::Yiq, Split::Xyz, Split::Cmyk};
    // Missing values give 0 and so RGB; an index above 5 is held at CMYK.
    return models[std::clamp(int(values.value(0)), 0, 5)];
}

} // namespace

CDemoDoc::Operation crop(const QList<QPoint> &selection)
{
    // A closed set of five points that fails the axis test is treated as a turned rectangle, which
    // is what rotating a rectangle in the view yields. The fifth point repeats the first, so four
    // corners are passed on.
    if (selection.size() == 5 && selection.constFirst() == selection.constLast() && !isAxisAlignedRectangle(selection)) {
        return [selection](Magick::Image &image, std::vector<NewImage> &) {
            ImageOperations::cropRotated(image, selection.mid(0, 4));
        };
    }
    const QRect box = QPolygon(selection).boundingRect();
    // boundingRect() counts both end points. A rectangle's corners lie on pixel edges, so corners
    // 10 to 13 would count 4 columns where 3 were selected, and one is taken off. A lasso's points
    // are pixels themselves, so its box is used whole.
    const QRect area(box.topLeft(), isAxisAlignedRectangle(selection) ? box.size() - QSize(1, 1) : box.size());
    return [area](Magick::Image &image, std::vector<NewImage> &) { ImageOperations::crop(image, area); };
}

QList<ParamSpec> mixParams(const QStringList &titles, int active)
{
    // A negative active falls back to the first title. The names from mixNames() must keep the
    // order of the Mix values, since mix() casts the index.
    return {
        {QStringLiteral("الصورة المضافة"), ParamSpec::Choice, 0, 0, double(std::max(0, active)), titles},
        {QStringLiteral("العملية"), ParamSpec::Choice, 0, 0, 0, mixNames()},
        {QStringLiteral("الإزاحة الأفقية"), ParamSpec::Int, -16000, 16000, 0, {}},
        {QStringLiteral("الإزاحة الرأسية"), ParamSpec::Int, -16000, 16000, 0, {}},
    };
}

// Which picture is added is settled by the caller: entry 0 of values is not read here, and source
// comes in ready.
CDemoDoc::Operation mix(const Magick::Image &source, const QList<double> &values, int number)
{
    const auto operation = Mix(int(values.value(1)));
    const int x = int(values.value(2)), y = int(values.value(3));
    // source is captured by value, so it stays available even if its document closes before the
    // operation runs.
    return [=](Magick::Image &image, std::vector<NewImage> &created) {
        // Mixing happens in a copy, so the picture the operation is given stays unchanged and the
        // result goes to created.
        Magick::Image result = image;
        ImageOperations::mix(result, source, operation, x, y);
        created.push_back({result, QStringLiteral("مزج %1").arg(number)});
    };
}

QList<ParamSpec> combineParams(const QStringList &titles, int active)
{
    QList<ParamSpec> params = {{QStringLiteral("نظام الألوان"), ParamSpec::Choice, 0, 0, 0,
                                {QStringLiteral("RGB"), QStringLiteral("HSL"), QStringLiteral("YUV"), QStringLiteral("YIQ"),
                                 QStringLiteral("XYZ"), QStringLiteral("CMYK")}}};
    // Suggests successive pictures, held at the last one: with active 1 and three titles the
    // defaults are 1, 2, 2, 2. Four fields are offered whatever the model, although the models
    // other than CMYK use three.
    for (int k = 0; k < 4; ++k)
        params.append({QStringLiteral("القناة %1").arg(k + 1), ParamSpec::Choice, 0, 0,
                       std::min(double(std::max(0, active) + k), double(titles.size() - 1)), titles});
    return params;
}

// Tells the caller how many of the four channel fields count, and so how many pictures to gather
// for combine().
int combineChannelCount(const QList<double> &values)
{
    return combineModel(values) == Split::Cmyk ? 4 : 3;
}

CDemoDoc::Operation combine(std::vector<Magick::Image> channels, const QList<double> &values, int number)
{
    const Split model = combineModel(values);
    // The channels are moved into the operation, which then owns them; the picture it is given is
    // ignored, since the result is built from the channels alone.
    return [channels = std::move(channels), model, number](Magick::Image &, std::vector<NewImage> &created) {
        created.push_back({ImageOperations::combine(channels, model), QStringLiteral("صورة مركبة %1").arg(number)});
    };
}

} // namespace ImageCommands
