#pragma once
// How the pages of a paged list (games, banned viewers) are taken. The total
// a reply announces is a claim, not a fact: the next page is asked for only
// while the last one brought an id the list did not hold, the claimed total
// is not in, and neither bound of sessiontuning.h is reached. An entry whose
// id the list holds already is dropped, so a platform that sends the same
// page for ever costs two requests, not an endless stream of them. Offsets
// count what the platform sent, repeats included: they are its positions.
//
//   the platform sent the claimed total   Complete
//   the list holds kMaxListEntries        EntryBound (what is over it is dropped)
//   no new id on the page                 NothingNew
//   kMaxListPages pages taken             PageBound
//   otherwise                             AskNext, at nextOffset

#include "sessiontuning.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <cstdint>

enum class PagingStep { AskNext = 1, Complete, EntryBound, NothingNew, PageBound };

template <typename Entry>
struct TakenPage {
    PagingStep step = PagingStep::Complete;
    QList<Entry> fresh;  // to append, in the page's order
    int repeated = 0;    // dropped: the id was held already
    int overBound = 0;   // dropped: the list was full
    quint32 count = 0;   // entries of the list once `fresh` is appended
    quint32 nextOffset = 0;  // entries the platform has sent on all pages
};

template <typename Entry>
class ListPager {
public:
    using IdOf = quint32 (*)(const Entry&);

    // `leading`: entries the store puts first that no page brought (the
    // game list's "others"); a list that holds no more is on its first page.
    ListPager(IdOf idOf, qsizetype leading) : m_idOf(idOf), m_leading(leading) {}

    TakenPage<Entry> take(const QList<Entry>& held, const QList<Entry>& page, quint32 claimedTotal)
    {
        const bool firstPage = held.size() <= m_leading;
        m_pages = firstPage ? 1 : m_pages + 1;
        m_sent = (firstPage ? 0 : m_sent) + static_cast<quint64>(page.size());
        QSet<quint32> ids;
        ids.reserve(held.size() + page.size());
        for (const Entry& entry : held)
            ids.insert(m_idOf(entry));
        TakenPage<Entry> taken;
        qsizetype count = std::max<qsizetype>(0, held.size() - m_leading);
        for (const Entry& entry : page) {
            const quint32 id = m_idOf(entry);
            if (ids.contains(id)) {
                ++taken.repeated;
            } else if (count >= session::tuning::kMaxListEntries) {
                ++taken.overBound;
            } else {
                ids.insert(id);
                taken.fresh.append(entry);
                ++count;
            }
        }
        taken.count = static_cast<quint32>(count);
        taken.nextOffset = static_cast<quint32>(std::min<quint64>(m_sent, UINT32_MAX));
        if (m_sent >= claimedTotal)
            taken.step = PagingStep::Complete;
        else if (count >= session::tuning::kMaxListEntries)
            taken.step = PagingStep::EntryBound;
        else if (taken.fresh.isEmpty())
            taken.step = PagingStep::NothingNew;
        else if (m_pages >= session::tuning::kMaxListPages)
            taken.step = PagingStep::PageBound;
        else
            taken.step = PagingStep::AskNext;
        return taken;
    }

private:
    IdOf m_idOf;
    qsizetype m_leading;
    int m_pages = 0;
    quint64 m_sent = 0;
};
