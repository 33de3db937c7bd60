"use client";
// The page menu's bookmark toggle for the focused document.
import { useI18n } from "@/lib/i18n";
import { toggleBookmarkIn, useBookmarkPlace, useBookmarks } from "@/lib/workspace/marks";
import { lastSegment } from "@/lib/workspace/sidebar";
import type { DocRef } from "@/lib/workspace/tabs";

export function BookmarkToggle({ docRef }: { docRef: DocRef }) {
  const { t } = useI18n();
  const place = useBookmarkPlace();
  const on = useBookmarks().isBookmarked(docRef);
  const name = lastSegment(docRef.relPath).replace(/\.md$/i, "");
  return (
    <div className="orv-pm__group">
      <button
        type="button"
        className="orv-pm__item orv-pm__item--bookmark"
        aria-pressed={on}
        onClick={() => toggleBookmarkIn(place, { root: docRef.root, relPath: docRef.relPath, name })}
      >
        {t(on ? "bookmarks.remove" : "bookmarks.add")}
      </button>
    </div>
  );
}
