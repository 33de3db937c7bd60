"use client";

import { type ReactNode, useEffect, useRef, useState } from "react";
import Markdown from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";
import { useI18n } from "@/lib/i18n";
import { useFolderKinds, type WorkspaceFolder, type WorkspaceInfo, type WorkspaceInfoPatch } from "@/lib/workspace/info";

export interface WorkspaceInfoPanelProps {
  workspaceName: string;
  info: WorkspaceInfo;
  onChangeInfo: (patch: WorkspaceInfoPatch) => void;
  folders: WorkspaceFolder[];
  mainRoot: string;
  onSetMainFolder: (root: string) => void;
  onAnalyze?: () => void;
  analyzing: boolean;
  onClose: () => void;
}

const REMARK_PLUGINS = [remarkGfm, remarkBreaks];
const ICON_MAX = 4;

type TextKey = "displayName" | "description" | "icon" | "color";
type MarkdownKey = "overview" | "memo" | "prd";

/** One line of basic info: follows `value`, commits its key when it loses focus. */
function Field(props: {
  label: string;
  field: TextKey;
  value: string | undefined;
  placeholder: string;
  limit?: number;
  onCommit: (patch: WorkspaceInfoPatch) => void;
  after?: (draft: string) => ReactNode;
}) {
  const { field, value = "", limit, onCommit } = props;
  const [draft, setDraft] = useState(value);
  useEffect(() => setDraft(value), [value]);
  return (
    <label className="orv-wsinfo__field">
      <span className="orv-wsinfo__label">{props.label}</span>
      <span className="orv-wsinfo__input-row">
        <input
          className="orv-wsinfo__input"
          data-field={field}
          value={draft}
          placeholder={props.placeholder}
          onChange={(e) => setDraft(limit ? Array.from(e.target.value).slice(0, limit).join("") : e.target.value)}
          onBlur={() => {
            if (draft !== value) onCommit({ [field]: draft });
          }}
        />
        {props.after?.(draft)}
      </span>
    </label>
  );
}

/** A Markdown section: rendered, or a text area while editing that commits a changed text. */
function Section(props: {
  title: string;
  field: MarkdownKey;
  value: string | undefined;
  rows: number;
  placeholder: string;
  onCommit: (patch: WorkspaceInfoPatch) => void;
}) {
  const { t } = useI18n();
  const { field, value = "", onCommit } = props;
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(value);
  useEffect(() => {
    if (!editing) setDraft(value);
  }, [value, editing]);

  const finish = () => {
    if (draft !== value) onCommit({ [field]: draft });
    setEditing(false);
  };
  const start = () => {
    setDraft(value);
    setEditing(true);
  };

  return (
    <section className="orv-wsinfo__section" data-section={field}>
      <div className="orv-wsinfo__section-head">
        <h3 className="orv-wsinfo__heading">{props.title}</h3>
        <button
          type="button"
          className="orv-wsinfo__text-button"
          // keep the focus in the text area so that its blur does not race the click
          onMouseDown={(e) => editing && e.preventDefault()}
          onClick={() => (editing ? finish() : start())}
        >
          {editing ? t("wsinfo.done") : t("wsinfo.edit")}
        </button>
      </div>
      {editing ? (
        <textarea
          className="orv-wsinfo__textarea"
          rows={props.rows}
          value={draft}
          placeholder={props.placeholder}
          autoFocus
          onChange={(e) => setDraft(e.target.value)}
          onBlur={finish}
        />
      ) : value.trim() ? (
        <div className="orv-wsinfo__markdown">
          <Markdown remarkPlugins={REMARK_PLUGINS}>{value}</Markdown>
        </div>
      ) : (
        <button type="button" className="orv-wsinfo__empty" onClick={start}>
          {props.placeholder}
        </button>
      )}
    </section>
  );
}

/**
 * The workspace information panel: basic info, overview, memo, PRD and the folders. Escape, the
 * close button and a click outside close it.
 */
export function WorkspaceInfoPanel(props: WorkspaceInfoPanelProps) {
  const { t } = useI18n();
  const { info, onChangeInfo, folders, mainRoot } = props;
  const kinds = useFolderKinds(folders);
  const hasTexts = Boolean(info.overview || info.memo || info.prd);
  const dialog = useRef<HTMLDivElement>(null);
  const onCloseRef = useRef(props.onClose);
  onCloseRef.current = props.onClose;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      // a field being edited commits on blur, so Escape keeps what was typed
      const focused = document.activeElement;
      if (focused instanceof HTMLElement && dialog.current?.contains(focused)) focused.blur();
      onCloseRef.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  return (
    <div
      className="orv-wsinfo__overlay"
      onClick={(e) => {
        if (e.target === e.currentTarget) props.onClose();
      }}
    >
      <div ref={dialog} className="orv-wsinfo" role="dialog" aria-modal="true" aria-label={t("wsinfo.title")}>
        <header className="orv-wsinfo__header">
          <h2 className="orv-wsinfo__title">{t("wsinfo.title")}</h2>
          <button type="button" className="orv-wsinfo__close" aria-label={t("common.close")} onClick={props.onClose}>
            ×
          </button>
        </header>

        <div className="orv-wsinfo__body">
          {props.onAnalyze && !hasTexts && (
            <div className="orv-wsinfo__nudge">
              <div>
                <strong>{t("wsinfo.master.title")}</strong>
                <p>{t("wsinfo.master.desc")}</p>
              </div>
              <button type="button" className="orv-wsinfo__button" disabled={props.analyzing} onClick={props.onAnalyze}>
                {props.analyzing ? t("wsinfo.master.analyzing") : t("wsinfo.master.run")}
              </button>
            </div>
          )}

          <section className="orv-wsinfo__section">
            <h3 className="orv-wsinfo__heading">{t("wsinfo.basic")}</h3>
            <Field
              label={t("wsinfo.field.name")}
              field="displayName"
              value={info.displayName}
              placeholder={props.workspaceName}
              onCommit={onChangeInfo}
            />
            <Field
              label={t("wsinfo.field.description")}
              field="description"
              value={info.description}
              placeholder={t("wsinfo.field.description.placeholder")}
              onCommit={onChangeInfo}
            />
            <Field label={t("wsinfo.field.icon")} field="icon" value={info.icon} placeholder={"\u{1F4C1}"} limit={ICON_MAX} onCommit={onChangeInfo} />
            <Field
              label={t("wsinfo.field.color")}
              field="color"
              value={info.color}
              placeholder="#2563eb"
              onCommit={onChangeInfo}
              after={(draft) => <span className="orv-wsinfo__swatch" style={{ background: draft.trim() || "transparent" }} aria-hidden="true" />}
            />
          </section>

          <Section
            title={t("wsinfo.overview")}
            field="overview"
            value={info.overview}
            rows={4}
            placeholder={t("wsinfo.overview.placeholder")}
            onCommit={onChangeInfo}
          />
          <Section
            title={t("wsinfo.memo")}
            field="memo"
            value={info.memo}
            rows={4}
            placeholder={t("wsinfo.memo.placeholder")}
            onCommit={onChangeInfo}
          />
          <Section title="PRD" field="prd" value={info.prd} rows={10} placeholder={t("wsinfo.prd.placeholder")} onCommit={onChangeInfo} />

          {folders.length > 1 && (
            <section className="orv-wsinfo__section">
              <h3 className="orv-wsinfo__heading">{t("wsinfo.folders")}</h3>
              <ul className="orv-wsinfo__folders">
                {folders.map((f) => {
                  const isMain = f.root === mainRoot;
                  return (
                    <li key={f.root} className="orv-wsinfo__folder" data-root={f.root}>
                      <span className="orv-wsinfo__folder-name" title={f.root}>
                        {f.name}
                      </span>
                      {!isMain && kinds[f.root] === "project" && (
                        <span className="orv-wsinfo__badge" title={t("wsinfo.folder.project.hint")}>
                          {t("wsinfo.folder.project")}
                        </span>
                      )}
                      {isMain ? (
                        <span className="orv-wsinfo__badge orv-wsinfo__badge--main">{t("wsinfo.folder.main")}</span>
                      ) : (
                        <button type="button" className="orv-wsinfo__text-button" onClick={() => props.onSetMainFolder(f.root)}>
                          {t("wsinfo.folder.setMain")}
                        </button>
                      )}
                    </li>
                  );
                })}
              </ul>
              <p className="orv-wsinfo__hint">
                {t("wsinfo.folder.hint.before")}
                <code>.orvane/</code>
                {t("wsinfo.folder.hint.after")}
              </p>
            </section>
          )}
        </div>
      </div>
    </div>
  );
}
