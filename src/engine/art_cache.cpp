#include "engine/art_cache.hpp"

#include "platform/media/raster_memo.hpp"
#include "platform/media/svg_raster.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace popjoy {

namespace {

// Rasterising frees many large buffers on the workers' own heaps; with the
// queue done, what is free goes back to the system.
void give_back_memory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

unsigned worker_count() {
#ifdef __EMSCRIPTEN__
    // A page's memory never shrinks, and art drawn side by side at a phone's
    // density peaks at tens of megabytes: one at a time keeps the page under
    // 50 MB, for a title about 1.5 s later on a slow phone.
    return 1;
#else
    // One core stays with the loop, so the intro plays smoothly meanwhile.
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
#endif
}

}  // namespace

ArtCache::~ArtCache() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
        m_queued.clear();
    }
    m_work_queued.notify_all();
    for (std::thread& t : m_workers) t.join();
}

void ArtCache::keep_on_disk(const std::filesystem::path& cache) {
    if (cache.empty()) return;
    std::string why;
    m_store = ArtStore(cache, &why);
    if (!m_store.enabled()) m_platform.trace("art is not kept on disk: " + why);
}

double ArtCache::bucket(double scale) const {
    // Quarter-octave steps of the placed scale: crisp, yet a handful of sizes
    // per picture at most. Counted from the device's density, so art placed at
    // its own size (every background) is rasterised pixel for pixel and drawn
    // by a plain copy.
    double ratio = m_platform.pixel_ratio();
    m_mask_step = std::max(1, static_cast<int>(std::floor(ratio)));
    double step = std::exp2(std::ceil(std::log2(std::max(1e-3, std::abs(scale))) * 4 - 1e-9) / 4);
    return std::clamp(step * ratio, 0.125, 8.0);
}

std::shared_ptr<const Bitmap> ArtCache::rasterise(const Key& key, bool pack) {
    if (RasterMemo* memo = m_platform.raster_memo())
        return memo->get(m_svg.at(key.first), key.second, m_mask_step.load(), pack, [&] { return make(key, pack); });
    return make(key, pack);
}

std::shared_ptr<const Bitmap> ArtCache::make(const Key& key, bool pack) {
    const std::string& svg = m_svg.at(key.first);
    ArtStore::Key stored{m_svg_hash.at(key.first), svg.size(), key.second, m_mask_step.load()};
    if (m_store.enabled()) {
        if (auto kept = m_store.load(stored)) {
            ++m_disk_reads;  // left packed: the canvas unpacks it straight into its texture
            return std::make_shared<const Bitmap>(std::move(*kept));
        }
    }
    std::string error;
    auto bitmap = rasterize_svg(svg, key.second, &error);
    if (!bitmap) return nullptr;
    // Hit tests keep a mask at stage resolution; the RGBA waits packed for its
    // upload, except art wanted at once, which is drawn next: a worker packs it
    // and keeps it on disk later (keep), off the waiting screen's path.
    bitmap->make_mask(stored.mask_step);
    bitmap->release_pixels = true;
    if (!pack) {
        auto made = std::make_shared<const Bitmap>(std::move(*bitmap));
        std::lock_guard lock(m_mutex);
        m_unkept.push_back(key);
        return made;
    }
    bitmap->pack();
    if (m_store.save(stored, *bitmap)) ++m_disk_writes;
    return std::make_shared<const Bitmap>(std::move(*bitmap));
}

void ArtCache::keep(const Key& key, const std::shared_ptr<const Bitmap>& made) {
    // A copy is packed: the screen showing the RGBA goes on drawing it meanwhile.
    Bitmap packed;
    {
        std::lock_guard pixels(Bitmap::pixel_mutex());
        if (made->rgba.empty()) return;
        packed = *made;
    }
    packed.pack();
    const std::string& svg = m_svg.at(key.first);
    if (m_store.save({m_svg_hash.at(key.first), svg.size(), key.second, packed.mask_step}, packed)) ++m_disk_writes;
    // The same id: a texture made from the RGBA stands for the packed copy too.
    auto kept = std::make_shared<const Bitmap>(std::move(packed));
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.find(key); it != m_cache.end() && it->second == made) it->second = kept;
}

std::shared_ptr<const Bitmap> ArtCache::get(const std::string& picture, double scale) {
    Key key{picture, bucket(scale)};
    std::unique_lock lock(m_mutex);
    if (auto it = m_cache.find(key); it != m_cache.end()) return it->second;
    if (!m_svg.count(picture)) return nullptr;
    auto started = std::chrono::steady_clock::now();
    bool waited = false;
    if (m_running.count(key)) {
        waited = true;
        m_art_done.wait(lock, [&] { return !m_running.count(key); });
    } else if (m_queued.erase(key)) {
        waited = true;  // not begun: quicker done here than waited for
    }
    std::shared_ptr<const Bitmap> shared;
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        shared = it->second;
    } else {
        m_running.insert(key);
        lock.unlock();
        // Art a screen waits for is drawn next: packed later, off its path. A
        // worker that needs art (a jigsaw bake) has it packed at once.
        auto made = rasterise(key, std::this_thread::get_id() != m_owner);
        lock.lock();
        m_running.erase(key);
        shared = m_cache.emplace(key, made).first->second;
        m_art_done.notify_all();
    }
    // Only the game's own thread stands for a screen waiting; a worker that
    // needs the art (a jigsaw bake) simply has it made, and the log is not its to write.
    if (waited && std::this_thread::get_id() == m_owner) {
        ++m_waits;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        lock.unlock();
        m_platform.trace("waited " + std::to_string(ms.count()) + " ms for art " + picture);
    }
    return shared;
}

void ArtCache::queue(const std::string& picture, double scale, bool first) {
    std::lock_guard lock(m_mutex);
    queue_locked({picture, bucket(scale)}, first);
}

void ArtCache::queue_locked(const Key& key, bool first) {
    if (m_cache.count(key) || m_running.count(key)) return;
    if (m_queued.count(key)) {
        if (!first) return;
        m_queue.erase(std::find(m_queue.begin(), m_queue.end(), key));
    }
    m_queued.insert(key);
    if (first)
        m_queue.push_front(key);
    else
        m_queue.push_back(key);
}

bool ArtCache::idle() const {
    std::lock_guard lock(m_mutex);
    return m_queued.empty() && m_running.empty() && m_unkept.empty();
}

int ArtCache::waits() const {
    std::lock_guard lock(m_mutex);
    return m_waits;
}

std::size_t ArtCache::size() const {
    std::lock_guard lock(m_mutex);
    return m_cache.size();
}

void ArtCache::hold_workers(bool hold) {
    {
        std::lock_guard lock(m_mutex);
        m_hold = hold;
    }
    m_work_queued.notify_all();
}

void ArtCache::wait_until_pruned() {
    std::unique_lock lock(m_mutex);
    m_art_done.wait(lock, [&] { return m_prune_done; });
}

void ArtCache::work(bool background, bool pack) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (background && (m_hold || !m_first_frame_shown) && !m_stopping) {
            m_work_queued.wait(lock);
            continue;
        }
        if (pack && !m_unkept.empty() && !m_stopping) {
            Key key = m_unkept.front();
            m_unkept.pop_front();
            auto it = m_cache.find(key);
            if (it == m_cache.end() || !it->second) continue;
            auto made = it->second;
            m_trimmed = false;
            lock.unlock();
            keep(key, made);
            lock.lock();
            continue;
        }
        // Skips what a screen took over meanwhile.
        while (!m_queue.empty() && !m_queued.count(m_queue.front())) m_queue.pop_front();
        if (m_queue.empty()) {
            if (!background || m_stopping) return;
            if (m_running.empty() && !m_trimmed) {
                m_trimmed = true;
                bool prune = !std::exchange(m_pruned, true);
                lock.unlock();
                if (prune) m_store.prune(60);  // art the game no longer has
                give_back_memory();
                lock.lock();
                m_prune_done = true;
                m_art_done.notify_all();
                continue;
            }
            m_work_queued.wait(lock);
            continue;
        }
        Key key = m_queue.front();
        m_queue.pop_front();
        m_queued.erase(key);
        m_running.insert(key);
        m_trimmed = false;
        lock.unlock();
        auto made = rasterise(key, pack);
        lock.lock();
        m_running.erase(key);
        m_cache.emplace(key, made);
        m_art_done.notify_all();
    }
}

void ArtCache::drain(bool pack) {
    std::size_t waiting = 0;
    {
        std::lock_guard lock(m_mutex);
        waiting = m_queued.size() + m_unkept.size();
    }
    // A screen asking again for art it already has starts no thread.
    auto threads = std::min<std::size_t>(worker_count(), waiting);
    std::vector<std::thread> pool;
    for (std::size_t w = 0; w < threads; ++w) pool.emplace_back([this, pack] { work(false, pack); });
    for (std::thread& t : pool) t.join();
}

void ArtCache::run_in_background() {
    m_background = true;
    if (m_workers.empty())
        for (unsigned w = 0; w < worker_count(); ++w) m_workers.emplace_back([this] { work(true, true); });
    m_work_queued.notify_all();
}

void ArtCache::first_frame_shown() {
    {
        std::lock_guard lock(m_mutex);
        if (std::exchange(m_first_frame_shown, true)) return;
    }
    m_work_queued.notify_all();
}

void ArtCache::forget() {
    std::lock_guard lock(m_mutex);
    m_cache.clear();
    m_unkept.clear();
    // What is queued was bucketed for the old density.
    m_queue.clear();
    m_queued.clear();
}

}  // namespace popjoy
