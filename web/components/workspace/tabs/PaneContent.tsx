"use client";

import { Suspense, useEffect, useRef, useState } from "react";

import { FileBadge } from "@/components/shared";
import { useI18n } from "@/lib/i18n";
import { base64ToBytes } from "@/lib/workspace/api";
import { useFileData } from "@/lib/workspace/data";
import { fileKindOf } from "@/lib/fileKinds";
import { documentViewFor, documentViews, useRegistry } from "@/lib/workspace/frame";
import { documentKindOf, isPseudoPath, isWebPath, showInPane, webAddress, type DisplayedTab, type DocRef } from "@/lib/workspace/tabs";

import { DocumentBoundary } from "./DocumentBoundary";
import { TabIcon } from "./TabIcon";

/**
 * What a pane shows for a document: the view registered for its kind, inside the document's
 * error boundary; a kind no view takes shows the document's card. `focused` tells the view
 * whether its pane is the focused one (the others show their document read-only).
 */
export function DocumentView({ docRef, name, focused }: { docRef: DocRef; name: string; focused: boolean }) {
  const { t } = useI18n();
  useRegistry(documentViews);
  const entry = documentViewFor(docRef);
  if (entry) {
    const View = entry.component;
    return (
      <DocumentBoundary key={`${docRef.root}\u0000${docRef.relPath}`} docRef={docRef} name={name}>
        <Suspense fallback={<div className="orv-doc__loading">{t("common.loading")}</div>}>
          <View docRef={docRef} name={name} focused={focused} />
        </Suspense>
      </DocumentBoundary>
    );
  }
  if (isPseudoPath(docRef.relPath)) {
    const title = isWebPath(docRef.relPath) && !name ? webAddress(docRef.relPath) : name;
    return (
      <div className="orv-doc orv-doc--pseudo">
        <h1 className="orv-doc__title">{title}</h1>
      </div>
    );
  }
  return (
    <div className="orv-doc orv-doc--file">
      <FileBadge kind={fileKindOf(docRef.relPath)} name={docRef.relPath} className="orv-doc__badge" />
      <span className="orv-doc__filename">{name}</span>
    </div>
  );
}

/** An image card's thumbnail, read once the card comes within 120 px of the viewport. */
function Thumb({ docRef }: { docRef: DocRef }) {
  const ref = useRef<HTMLSpanElement | null>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!el || near) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    const io = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && setNear(true), { rootMargin: "120px" });
    io.observe(el);
    return () => io.disconnect();
  }, [near]);
  const data = useFileData(near ? docRef.root : "", near ? docRef.relPath : "");
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!data.data) return;
    const u = URL.createObjectURL(new Blob([base64ToBytes(data.data.base64) as BlobPart], { type: data.data.mime }));
    setUrl(u);
    return () => URL.revokeObjectURL(u);
  }, [data.data]);
  return (
    <span ref={ref} className="orv-split__pickthumb">
      {url && <img src={url} alt="" />}
    </span>
  );
}

/** An empty pane: cards of the open documents to pick from, or a note that none is open. */
export function EmptyPane({ paneId, tabs, onNewNote }: { paneId: string; tabs: DisplayedTab[]; onNewNote?: () => void }) {
  const { t } = useI18n();
  // a one-pane document is picked in the pane that shows it
  const choices = tabs.filter((tab) => !(tab.isKindDoc && documentKindOf(tab.relPath)?.onePane));
  if (choices.length === 0) {
    return (
      <div className="orv-split__empty">
        <p>{t("workspace.pane.noDocs")}</p>
        {onNewNote && (
          <button type="button" className="orv-split__create" onClick={onNewNote}>
            {t("workspace.pane.createNote")}
          </button>
        )}
      </div>
    );
  }
  return (
    <div className="orv-split__empty">
      <p>{t("workspace.pane.pick")}</p>
      <div className="orv-split__pickgrid">
        {choices.map((tab) => (
          <button
            key={`${tab.root}\u0000${tab.relPath}`}
            type="button"
            className="orv-split__pickcard"
            title={tab.relPath}
            onClick={() => showInPane(paneId, tab)}
          >
            {fileKindOf(tab.relPath) === "image" ? <Thumb docRef={tab} /> : <TabIcon tab={tab} />}
            <span className="orv-split__pickname">{tab.name}</span>
          </button>
        ))}
      </div>
    </div>
  );
}

/** Nothing open in a single pane. */
export function Placeholder({ onNewNote }: { onNewNote?: () => void }) {
  const { t } = useI18n();
  return (
    <div className="orv-main__placeholder">
      <p>{t("workspace.placeholder.selectHint")}</p>
      {onNewNote && (
        <button type="button" className="orv-split__create" onClick={onNewNote}>
          {t("workspace.placeholder.firstNote")}
        </button>
      )}
    </div>
  );
}
