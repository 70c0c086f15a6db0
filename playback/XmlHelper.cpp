#include "playback/XmlHelper.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTextStream>

#include <memory>

namespace {

// The unique_ptr is built on the first call; assigning a new document to it destroys the old
// QDomDocument object.
std::unique_ptr<QDomDocument>& Document()
{
    static std::unique_ptr<QDomDocument> document;
    return document;
}

// Leading decimal digits with an optional sign, as the template's numbers are read; 0 when the
// text does not start with a number.
int LeadingInt(const QByteArray& text)
{
    // Traced: " -42abc" trims to "-42abc", the sign is taken, then 4 and 2 give 42, so the result
    // is -42; "abc" gives 0 and "+7" gives 7.
    const QByteArray t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    long long value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
        value = value * 10 + (t[i] - '0');
        // The running value is clamped after each digit, so "99999999999" gives 2147483647 and
        // "-99999999999" gives -2147483647, never an overflowed int.
        if (value > 0x7fffffffLL)
            value = 0x7fffffffLL;
    }
    return int(negative ? -value : value);
}

}  // namespace

QDomDocument* GetDocument()
{
    if (!Document())
        Document() = std::make_unique<QDomDocument>();
    return Document().get();
}

void ResetDocument()
{
    Document() = std::make_unique<QDomDocument>();
}

bool LoadDocument(const QString& path)
{
    // The reset comes first so the parse fills a fresh document rather than adding to the old one.
    ResetDocument();
    if (!ReadDocument(path, Document().get())) {
        // Resetting again makes the empty state after a failure independent of what a failed
        // setContent leaves behind.
        ResetDocument();
        return false;
    }
    return true;
}

bool ReadDocument(const QString& path, QDomDocument* document)
{
    QFile file(path);
    if (!document || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // A template is a few kilobytes; anything far larger is not one.
    constexpr qint64 kMaxTemplateBytes = 16 * 1024 * 1024;
    // Files over 16 MiB are refused before any parsing.
    if (file.size() > kMaxTemplateBytes)
        return false;
    // With namespace processing off, tag names stay exactly as written, prefixes included.
    return document->setContent(&file, false);
}

bool SaveDocument(const QString& path)
{
    // When no GB2312 codec is available, the text is encoded as UTF-8.
    QStringEncoder encoder("GB2312");
    if (!encoder.isValid())
        encoder = QStringEncoder(QStringEncoder::Utf8);
    // The declaration is written here: the toolkit's own writer knows only Unicode encodings.
    QString text;
    QTextStream stream(&text);
    // Only top-level nodes are visited; each non-declaration node writes its own subtree with
    // indent 0.
    for (QDomNode node = GetDocument()->firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        if (!pi.isNull() && pi.target() == QLatin1String("xml"))
            stream << "<?xml " << pi.data() << "?>\n";
        else
            node.save(stream, 0);
    }
    stream.flush();
    const QByteArray bytes = encoder.encode(text);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(bytes);
    return file.commit();
}

CXmlHelper::CXmlHelper(const QDomElement& element)
{
    // A null element leaves m_element default-constructed, so IsNull is true.
    if (!element.isNull())
        m_element = element;
}

bool CXmlHelper::LoadFile(const QString& path)
{
    if (!LoadDocument(path))
        return false;
    m_element = GetDocument()->documentElement();
    return true;
}

void CXmlHelper::SaveFile(const QString& path) const
{
    (void)SaveDocument(path);
}

bool CXmlHelper::CreateDocument(const QByteArray& rootTag)
{
    ResetDocument();
    QDomDocument* doc = GetDocument();
    doc->appendChild(
        doc->createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"GB2312\"")));
    m_element = doc->createElement(QString::fromLatin1(rootTag));
    doc->appendChild(m_element);
    return true;
}

int CXmlHelper::GetChildCount() const
{
    int count = 0;
    for (QDomElement e = m_element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ++count;
    return count;
}

CXmlHelper CXmlHelper::GetChildAt(int index) const
{
    // Negative indexes and indexes past the last element child both yield an empty helper.
    if (index < 0)
        return {};
    int i = 0;
    for (QDomElement e = m_element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (i++ == index)
            return CXmlHelper(e);
    }
    return {};
}

CXmlHelper CXmlHelper::FindChild(const QByteArray& tag) const
{
    // A null or childless element returns an empty helper without searching.
    if (m_element.isNull() || !m_element.hasChildNodes())
        return {};
    // elementsByTagName walks the descendants in document order.
    const QDomNodeList found = m_element.elementsByTagName(QString::fromLatin1(tag));
    // When no direct child has the tag, the match can be a deeper descendant.
    return found.isEmpty() ? CXmlHelper() : CXmlHelper(found.at(0).toElement());
}

QByteArray CXmlHelper::GetTagName() const
{
    return m_element.isNull() ? QByteArray() : m_element.tagName().toLatin1();
}

CXmlHelper CXmlHelper::AddChild(const QByteArray& tag)
{
    if (m_element.isNull())
        return {};
    QDomElement child = GetDocument()->createElement(QString::fromLatin1(tag));
    m_element.appendChild(child);
    return CXmlHelper(child);
}

QDomNode CXmlHelper::FirstTextChild() const
{
    for (QDomNode n = m_element.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (n.isText())
            return n;
    }
    return {};
}

bool CXmlHelper::SetText(const QByteArray& text)
{
    if (m_element.isNull())
        return false;
    // Reusing the first text node means repeated SetText calls replace the text instead of adding
    // more text nodes.
    QDomNode node = FirstTextChild();
    if (!node.isNull())
        node.toText().setData(QString::fromLatin1(text));
    else
        m_element.appendChild(GetDocument()->createTextNode(QString::fromLatin1(text)));
    return true;
}

bool CXmlHelper::SetAttribute(const QString& name, const QString& value)
{
    if (m_element.isNull())
        return false;
    m_element.setAttribute(name, value);
    return true;
}

bool CXmlHelper::GetAttribute(const QByteArray& name, QByteArray& value) const
{
    if (m_element.isNull())
        return false;
    // A missing attribute and an empty one both give an empty value and a false return.
    value = m_element.attribute(QString::fromLatin1(name)).toLocal8Bit();
    return !value.isEmpty();
}

bool CXmlHelper::GetAttribute(const QByteArray& name, int& value) const
{
    QByteArray text;
    if (!GetAttribute(name, text))
        return false;
    // "12px" gives 12, and "px" gives 0 while still returning true.
    value = LeadingInt(text);
    return true;
}

bool CXmlHelper::GetAttribute(const QByteArray& name, double& value) const
{
    QByteArray text;
    if (!GetAttribute(name, text))
        return false;
    // Text that is not a number gives 0.0 and still returns true.
    value = text.trimmed().toDouble();
    return true;
}

bool CXmlHelper::GetText(QByteArray& text) const
{
    // Cleared first, so every false return leaves the text empty.
    text.clear();
    if (m_element.isNull() || !m_element.hasChildNodes())
        return false;
    const QDomNode node = FirstTextChild();
    if (node.isNull())
        return false;
    text = node.toText().data().toLatin1();
    return true;
}

bool CXmlHelper::GetText(int& value) const
{
    QByteArray text;
    if (!GetText(text)) {
        // On failure the int form writes -1, the bool form false and the double form -1.0.
        value = -1;
        return false;
    }
    value = LeadingInt(text);
    return true;
}

bool CXmlHelper::GetText(bool& value) const
{
    int number = 0;
    if (!GetText(number)) {
        value = false;
        return false;
    }
    // "2" gives true, while "0" and "abc" (read as 0) give false with a true return.
    value = number != 0;
    return true;
}

bool CXmlHelper::GetText(double& value) const
{
    QByteArray text;
    if (!GetText(text)) {
        value = -1.0;
        return false;
    }
    value = text.trimmed().toDouble();
    return true;
}
