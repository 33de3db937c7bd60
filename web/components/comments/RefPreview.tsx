"use client";
// A reference button of the decision map: a preview of the note opens below it (above when
// there is no room) 220 ms after the pointer enters, at once on keyboard focus; a click opens it.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";

import { NotePreview } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { workspaceQueries } from "@/lib/workspace";

export const PREVIEW_DELAY_MS = 220;
const PREVIEW_WIDTH = 320;

/** Where the preview goes: below when 200 px remain or more room is below than above; left edge 8 px inside the window. */
export function previewPlace(r: { left: number; top: number; bottom: number }, win: { width: number; height: number }) {
  const below = win.height - r.bottom;
  const down = below >= 200 || below > r.top;
  const left = Math.max(8, Math.min(r.left, win.width - PREVIEW_WIDTH - 8));
  return down ? { left, top: r.bottom + 4 } : { left, bottom: win.height - r.top + 4 };
}

function Preview({ root, relPath, style }: { root: string; relPath: string | null; style: React.CSSProperties }) {
  const { t } = useI18n();
  const note = useQuery({ ...workspaceQueries.note(root, relPath ?? ""), enabled: relPath != null, retry: false });
  return (
    <div className="orv-cmt__preview" role="tooltip" style={{ ...style, width: PREVIEW_WIDTH }}>
      {note.data ? (
        <>
          <strong className="orv-cmt__preview-name">{note.data.name}</strong>
          <NotePreview body={note.data.markdownBody} empty={<p className="orv-cmt__muted">{t("comments.advisor.previewEmpty")}</p>} />
        </>
      ) : (
        <p className="orv-cmt__muted">{note.isError || relPath == null ? t("comments.advisor.previewMissing") : "…"}</p>
      )}
    </div>
  );
}

export function RefButton({ root, label, relPath, onOpen }: { root: string; label: string; relPath: string | null; onOpen(): void }) {
  const [place, setPlace] = useState<React.CSSProperties | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const show = () => {
    const r = button.current?.getBoundingClientRect();
    if (r) setPlace(previewPlace(r, { width: window.innerWidth, height: window.innerHeight }));
  };
  const clear = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => clear, []);
  return (
    <span className="orv-cmt__ref">
      <button
        ref={button}
        type="button"
        className="orv-cmt__refbtn"
        onMouseEnter={() => {
          clear();
          timer.current = setTimeout(show, PREVIEW_DELAY_MS);
        }}
        onMouseLeave={() => {
          clear();
          setPlace(null);
        }}
        onFocus={show}
        onBlur={() => setPlace(null)}
        onClick={onOpen}
      >
        {label}
      </button>
      {place && <Preview root={root} relPath={relPath} style={{ position: "fixed", ...place }} />}
    </span>
  );
}
