// The C interface over the views.
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "ImageTraceView.h"
#include "ImageView.h"
#include "LogClient.h"

namespace {

// The views EVCreate made and EVDestroy has not finished, with the picture
// calls running on each. Pictures come from worker threads while the GUI
// thread may destroy the view: EVDestroy refuses new calls, waits for those
// in flight, and only then deletes; a call that finds no view returns 0.
class LiveViews {
 public:
  void Add(IYv12View* view) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_views[view] = Entry{};
  }

  // Whether the view was live; if so, no picture call runs on it when this
  // returns, and none starts.
  bool Remove(IYv12View* view) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_views.find(view);
    if (it == m_views.end() || it->second.closing) return false;
    Entry& entry = it->second;  // elements stay put while others come and go
    entry.closing = true;
    m_left.wait(lock, [&] { return entry.calls == 0; });
    m_views.erase(view);
    return true;
  }

  template <typename Call>
  int Show(IYv12View* view, Call call) {
    Entry* entry = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_views.find(view);
      if (it == m_views.end() || it->second.closing) return 0;
      entry = &it->second;  // not erased while it has calls
      ++entry->calls;
    }
    // Left even when the call throws, so that EVDestroy never waits for ever.
    struct Leave {
      LiveViews* live;
      Entry* entry;
      ~Leave() {
        std::lock_guard<std::mutex> lock(live->m_mutex);
        if (--entry->calls == 0 && entry->closing) live->m_left.notify_all();
      }
    } leave{this, entry};
    return call();
  }

 private:
  struct Entry {
    int calls = 0;
    bool closing = false;
  };
  std::mutex m_mutex;
  std::condition_variable m_left;
  std::unordered_map<IYv12View*, Entry> m_views;
};

LiveViews& Live() {
  static LiveViews live;
  return live;
}

}  // namespace

IYv12View* EVCreate(WindowRef parent, const tagRECT* rect) {
  IYv12View* view = parent ? MakeYv12View() : new ImageTraceView;
  const VRECT r = rect ? VRECT{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top}
                       : VRECT{0, 0, 0, 0};
  if (!view->Create(parent, r, 0, 0)) {
    delete view;
    return nullptr;
  }
  view->SetBkMode(1);
  Live().Add(view);
  return view;
}

void EVDestroy(IYv12View* view) {
  if (!view) return;
  // One EVCreate did not make, or destroyed already, is left alone.
  if (!Live().Remove(view)) {
    LogEx(L"EVDestroy: %p is no live view", static_cast<void*>(view));
    return;
  }
  delete view;
}

int EVShowImage(IYv12View* view, tagBITMAPINFO* header, unsigned char* bits) {
  if (!view) return 0;
  return Live().Show(view, [&] { return view->ShowYV12Image(header, bits); });
}

int EVShowYUVImage(IYv12View* view, const YUVImage* picture) {
  if (!view) return 0;
  return Live().Show(view, [&] { return view->ShowYUVImage(picture); });
}

int EVShowDib() { return 0; }

QWidget* EVGetHwnd(IYv12View* view) { return view ? view->GetHwnd() : nullptr; }

void EVSetBkMode(IYv12View* view, int mode) {
  if (view) view->SetBkMode(mode);
}

int EVSetDisplayResizeMode(IYv12View* view, IMAGE_RESIZE_METHOD mode) {
  if (!view) return 0;
  view->SetDisplayResizeMode(mode);
  return 1;
}
