"use client";

import { useEffect } from "react";

import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";

export interface AddFolderDialogProps {
  /** The folders the bridge grants. */
  granted: ReadonlyArray<{ name: string; path: string }>;
  /** The workspace's folders (main first). */
  folders: ReadonlyArray<{ root: string }>;
  onAdd(path: string, name: string): void;
  onClose(): void;
}

/** Browser mode with a local bridge: joins one of the bridge's folders to the workspace. */
export function AddFolderDialog({ granted, folders, onAdd, onClose }: AddFolderDialogProps) {
  const { t } = useI18n();
  const taken = new Set(folders.map((f) => normalizeRoot(f.root)));
  const left = granted.filter((g) => !taken.has(normalizeRoot(g.path)));
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return (
    <div className="orv-modal" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="orv-linkdlg" role="dialog" aria-modal="true" aria-label={t("workspace.addFolder.title")}>
        <div className="orv-linkdlg__head">
          <h2 className="orv-linkdlg__title">{t("workspace.addFolder.title")}</h2>
          <button type="button" className="orv-linkdlg__close" aria-label={t("common.close")} onClick={onClose}>
            ×
          </button>
        </div>
        {left.length === 0 ? (
          <p className="orv-linkdlg__empty">{t("workspace.addFolder.noMore")}</p>
        ) : (
          <ul className="orv-linkdlg__list">
            {left.map((g) => (
              <li key={g.path}>
                <button
                  type="button"
                  className="orv-linkdlg__item"
                  title={g.path}
                  onClick={() => {
                    onAdd(g.path, g.name);
                    onClose();
                  }}
                >
                  <span className="orv-linkdlg__name">{g.name}</span>
                  <span className="orv-linkdlg__path">{g.path}</span>
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
