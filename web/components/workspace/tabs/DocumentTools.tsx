"use client";
// The document tools of the focused document, shown in the right panel: the page menu (`orv-pm`)
// in the tools slot, then the tabs features register and a close button. Escape closes the panel.
import { useState } from "react";

import { useI18n } from "@/lib/i18n";
import { isSealedMeta, useNote } from "@/lib/workspace/data";
import { fileKindOf } from "@/lib/fileKinds";
import { documentToolTabs, pageMenuItems, useActions, useRegistry, type DocumentToolProps, type DocumentToolTab } from "@/lib/workspace/frame";
import { isPrintable, printDocument, type PrintableDocument } from "@/lib/workspace/print";
import { rightPanel, setRightPanel } from "@/lib/workspace/store";
import {
  documentKindOf,
  editedWhen,
  focusedRefOf,
  isNotePath,
  isPseudoPath,
  setNoteMode,
  useNoteView,
  useTabsState,
  wordCount,
  wordCountKey,
  writeNoteView,
  type DocRef,
  type NoteFont,
  type NoteViewOptions,
} from "@/lib/workspace/tabs";

import { BookmarkToggle } from "./BookmarkToggle";
import { HtmlModes, NoteAnnotate } from "./DocumentModes";
import { LinkActions, useLinkTarget } from "./LinkActions";

const FONTS: ReadonlyArray<[NoteFont, string]> = [
  ["default", "pagemenu.font.default"],
  ["serif", "pagemenu.font.serif"],
  ["mono", "pagemenu.font.mono"],
];

const SWITCHES: ReadonlyArray<["smallText" | "fullWidth", string]> = [
  ["smallText", "pagemenu.smallText"],
  ["fullWidth", "pagemenu.fullWidth"],
];

function closeTools() {
  setRightPanel(null);
}

/** A note's edit/preview switch. */
function NoteMode() {
  const { t } = useI18n();
  const { noteMode } = useTabsState();
  return (
    <div className="orv-pm__group orv-pm__mode" role="group" aria-label={t("workspace.note.editorMode")}>
      {(["edit", "preview"] as const).map((mode) => (
        <button
          key={mode}
          type="button"
          className={noteMode === mode ? "orv-pm__seg orv-pm__seg--on" : "orv-pm__seg"}
          aria-pressed={noteMode === mode}
          aria-label={t(mode === "edit" ? "workspace.note.editAria" : "workspace.note.previewAria")}
          onClick={() => setNoteMode(mode)}
        >
          {t(mode === "edit" ? "workspace.note.edit" : "workspace.note.preview")}
        </button>
      ))}
    </div>
  );
}

/** A note's style section (its view options) and the footer with its word count and last edit. */
function NoteStyle({ mainRoot, docRef }: { mainRoot: string; docRef: DocRef }) {
  const { t, lang } = useI18n();
  const note = useNote(docRef.root, docRef.relPath);
  const view = useNoteView(mainRoot, docRef.relPath);
  const set = (patch: Partial<NoteViewOptions>) => writeNoteView(mainRoot, docRef.relPath, { ...view, ...patch });
  const data = note.data;
  const sealed = data != null && isSealedMeta(data.meta);
  const words = data && !sealed ? wordCount(data.markdownBody) : null;
  const when = data ? editedWhen(data.meta.updated, lang) : null;
  return (
    <>
      <section className="orv-pm__section" aria-label={t("pagemenu.section.style")}>
        <h3 className="orv-pm__heading">{t("pagemenu.section.style")}</h3>
        <div className="orv-pm__fonts" role="group" aria-label={t("pagemenu.section.style")}>
          {FONTS.map(([font, key]) => (
            <button
              key={font}
              type="button"
              className={view.font === font ? `orv-pm__font orv-pm__font--${font} orv-pm__font--on` : `orv-pm__font orv-pm__font--${font}`}
              aria-pressed={view.font === font}
              onClick={() => set({ font })}
            >
              {t(key)}
            </button>
          ))}
        </div>
        {SWITCHES.map(([option, key]) => (
          <label key={option} className="orv-pm__switch">
            <span>{t(key)}</span>
            <input
              type="checkbox"
              role="switch"
              checked={view[option]}
              aria-checked={view[option]}
              onChange={(e) => set({ [option]: e.target.checked })}
            />
          </label>
        ))}
      </section>
      {(words != null || when != null) && (
        <footer className="orv-pm__footer">
          {words != null && <p className="orv-pm__words">{t(wordCountKey(words), { count: words })}</p>}
          {when != null && <p className="orv-pm__edited">{t("pagemenu.lastEdited", { when })}</p>}
        </footer>
      )}
    </>
  );
}

/** The page menu of the focused document: what there is to do with it. */
function PageMenu({ mainRoot, target, printable }: { mainRoot: string; target: DocRef | null; printable: PrintableDocument | null }) {
  const { t } = useI18n();
  const note = target != null && isNotePath(target.relPath);
  const html = target != null && !note && !isPseudoPath(target.relPath) && fileKindOf(target.relPath) === "html";
  const canPrint = printable != null && isPrintable(printable);
  const link = useLinkTarget(target);
  const markable = target != null && !documentKindOf(target.relPath)?.noTools;
  const items = useRegistry(pageMenuItems);
  if (!note && !html && !canPrint && !link && !markable) return null;
  return (
    <div className="orv-pm">
      {note && <NoteMode />}
      {note && <NoteAnnotate docRef={target} />}
      {html && <HtmlModes docRef={target} />}
      {link && <LinkActions target={link} />}
      {markable && items.map((item) => <item.Item key={item.id} mainRoot={mainRoot} docRef={target} />)}
      {markable && <BookmarkToggle docRef={target} />}
      {canPrint && (
        <div className="orv-pm__group">
          <button type="button" className="orv-pm__item orv-pm__item--print" onClick={() => void printDocument(printable).catch(() => {})}>
            {t("pagemenu.print")}
          </button>
        </div>
      )}
      {note && <NoteStyle mainRoot={mainRoot} docRef={target} />}
    </div>
  );
}

const noBadge = () => 0;

/** The tab whose count the tools button shows: the first that has a badge. */
const badgeTabOf = (tabs: readonly DocumentToolTab[]) => tabs.find((e) => e.useBadge);

/** The count a feature's tab shows (0 without a feature or a count). */
export function useDocumentToolBadge(props: DocumentToolProps): number {
  const tab = badgeTabOf(useRegistry(documentToolTabs));
  return (tab?.useBadge ?? noBadge)(props);
}

/** The badge text of a count: "99+" above 99; null for none. */
export function badgeLabel(count: number): string | null {
  return count <= 0 ? null : count > 99 ? "99+" : String(count);
}

export interface DocumentToolsProps {
  /** The focused document as the print flow sees it. */
  printable: PrintableDocument | null;
}

export function DocumentTools({ printable }: DocumentToolsProps) {
  const { t } = useI18n();
  const state = useTabsState();
  const target = focusedRefOf(state);
  const tabs = useRegistry(documentToolTabs);
  const [chosen, setTab] = useState<string | null>(null);
  const current = tabs.find((e) => e.id === chosen) ?? tabs[0];
  const tab = current?.id;
  const toolProps: DocumentToolProps = { mainRoot: state.mainRoot, target };
  const badgeTab = badgeTabOf(tabs)?.id;
  const emptyKey = current?.forDocument && !target ? "workspace.pane.noDocs" : current?.emptyKey;
  const badge = badgeLabel(useDocumentToolBadge(toolProps));
  useActions(() => [{ id: "documentTools.close", shortcut: "escape", order: 1, enabled: () => rightPanel() === "document", run: closeTools }]);
  return (
    <div className="orv-doctools">
      <div className="orv-doctools__slot">
        <PageMenu mainRoot={state.mainRoot} target={target} printable={printable} />
      </div>
      <div className="orv-doctools__bar">
        <div className="orv-doctools__tabs" role="tablist">
          {tabs.map(({ id, labelKey }) => (
            <button
              key={id}
              type="button"
              role="tab"
              className={
                tab === id ? `orv-doctools__tab orv-doctools__tab--${id} orv-doctools__tab--on` : `orv-doctools__tab orv-doctools__tab--${id}`
              }
              aria-selected={tab === id}
              onClick={() => setTab(id)}
            >
              {t(labelKey)}
              {id === badgeTab && badge && <span className="orv-doctools__badge">{badge}</span>}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="orv-doctools__close"
          aria-label={t("workspace.docActions.close")}
          title={t("workspace.docActions.close")}
          onClick={closeTools}
        >
          {"\u00D7"}
        </button>
      </div>
      <div className="orv-doctools__panel" role="tabpanel">
        {current &&
          (current.Panel && target ? (
            <current.Panel {...toolProps} />
          ) : (
            <p className="orv-doctools__empty">{emptyKey ? t(emptyKey) : null}</p>
          ))}
      </div>
    </div>
  );
}
