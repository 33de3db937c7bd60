"use client";

import { type DragEvent, type MouseEvent as ReactMouseEvent, useEffect, useRef, useState } from "react";

import { useI18n } from "@/lib/i18n";
import { normalizeRoot } from "@/lib/paths";
import { WSTAB_DRAG_TYPE } from "@/lib/workspace/dragTypes";
import { useBusyRoots, useRegistry, workspaceTabMarks } from "@/lib/workspace/frame";
import { WSTAB_COLORS_KEY } from "@/lib/workspace/store/colors";
import type { WorkspaceStore } from "@/lib/workspace/store/useWorkspaceStore";

import { clampMenu, startsWithLetter, workspaceInitial } from "./menus";
import { TabColorPicker } from "./TabColorPicker";
import { useColorMap } from "./useColorMap";

const CONTEXT_MENU = { width: 230, height: 84 };
const ADD_MENU_WIDTH = 280;

type Store = Pick<
  WorkspaceStore,
  | "root"
  | "isDesktop"
  | "recents"
  | "workspaceTabs"
  | "openWorkspaceTab"
  | "closeWorkspaceTab"
  | "reorderWorkspaceTab"
  | "removeRecent"
  | "selectWorkspace"
  | "openICloudWorkspace"
>;

function WorkspaceAvatar({ name }: { name: string }) {
  if (!startsWithLetter(name)) return null;
  return (
    <span className="orv-wstab__avatar" aria-hidden="true">
      {workspaceInitial(name)}
    </span>
  );
}

/** Closes on Escape. */
function useEscape(active: boolean, close: () => void) {
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, close]);
}

/**
 * The workspace tab bar with its "+" menu and colour context menu. `icloud` says whether the
 * desktop has an iCloud location to offer (never on Linux); only then does the menu list it.
 */
export function WorkspaceTabs({ store, icloud = false }: { store: Store; icloud?: boolean }) {
  const { t } = useI18n();
  const [colors, setColor] = useColorMap(WSTAB_COLORS_KEY);
  const [drag, setDrag] = useState<{ from: string; over: string | null } | null>(null);
  const [context, setContext] = useState<{ root: string; left: number; top: number } | null>(null);
  const [addMenu, setAddMenu] = useState<{ left: number; top: number; maxHeight: number } | null>(null);
  const [menuError, setMenuError] = useState<string | null>(null);
  const marks = useRegistry(workspaceTabMarks);
  const isBusy = useBusyRoots();
  const addRef = useRef<HTMLButtonElement>(null);
  const open = store.root ? normalizeRoot(store.root) : null;
  const tabs = store.workspaceTabs;
  const indexOf = (root: string) => tabs.findIndex((x) => normalizeRoot(x.root) === normalizeRoot(root));

  const closeMenus = useRef(() => {
    setContext(null);
    setAddMenu(null);
  }).current;
  useEscape(context != null || addMenu != null, closeMenus);

  const onMouseDown = (root: string) => (e: ReactMouseEvent) => {
    if ((e.target as Element).closest(".orv-wstab__close")) return;
    if (e.button === 0) store.openWorkspaceTab(root);
    else if (e.button === 1) e.preventDefault();
  };

  const onDragStart = (root: string) => (e: DragEvent) => {
    e.dataTransfer.setData(WSTAB_DRAG_TYPE, root);
    e.dataTransfer.effectAllowed = "move";
    setDrag({ from: root, over: null });
  };
  const onDragOver = (root: string) => (e: DragEvent) => {
    if (!drag || !e.dataTransfer.types.includes(WSTAB_DRAG_TYPE)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    if (drag.over !== root) setDrag({ ...drag, over: root });
  };
  const onDrop = (root: string) => (e: DragEvent) => {
    const from = e.dataTransfer.getData(WSTAB_DRAG_TYPE) || drag?.from;
    e.preventDefault();
    setDrag(null);
    if (from) store.reorderWorkspaceTab(from, root);
  };

  const dropSide = (root: string): "before" | "after" | null => {
    if (!drag?.over || normalizeRoot(drag.over) !== normalizeRoot(root) || normalizeRoot(drag.from) === normalizeRoot(root)) return null;
    return indexOf(drag.from) > indexOf(root) ? "before" : "after";
  };

  const openAddMenu = () => {
    const rect = addRef.current?.getBoundingClientRect();
    if (!rect) return;
    const top = rect.bottom + 6;
    const { left } = clampMenu(rect.left, top, ADD_MENU_WIDTH, 0);
    setAddMenu({ left, top, maxHeight: Math.max(0, window.innerHeight - top - 8) });
  };

  /** Runs a menu choice; when it fails the menu opens again with the reason. */
  const choose = (action: () => unknown, failure?: string) => {
    setAddMenu(null);
    setMenuError(null);
    void Promise.resolve()
      .then(action)
      .catch((e: unknown) => {
        setMenuError(failure ?? (e instanceof Error ? e.message : String(e)));
        openAddMenu();
      });
  };

  return (
    <>
      <div className="orv-wstabs" role="tablist" aria-label={t("wstab.workspaces")}>
        {tabs.map((tab) => {
          const active = normalizeRoot(tab.root) === open;
          const side = dropSide(tab.root);
          const classes = ["orv-wstab"];
          const busy = isBusy(normalizeRoot(tab.root));
          if (active) classes.push("orv-wstab--active");
          if (busy) classes.push("orv-wstab--busy");
          if (drag && normalizeRoot(drag.from) === normalizeRoot(tab.root)) classes.push("orv-wstab--dragging");
          if (side) classes.push(`orv-wstab--drop-${side}`);
          return (
            <div
              key={tab.root}
              className={classes.join(" ")}
              role="tab"
              aria-selected={active}
              aria-busy={busy || undefined}
              title={tab.root}
              data-tab-color={colors[normalizeRoot(tab.root)]}
              draggable
              onMouseDown={onMouseDown(tab.root)}
              onAuxClick={(e) => {
                if (e.button === 1) {
                  e.preventDefault();
                  store.closeWorkspaceTab(tab.root);
                }
              }}
              onContextMenu={(e) => {
                e.preventDefault();
                setContext({ root: tab.root, ...clampMenu(e.clientX, e.clientY, CONTEXT_MENU.width, CONTEXT_MENU.height) });
              }}
              onDragStart={onDragStart(tab.root)}
              onDragOver={onDragOver(tab.root)}
              onDrop={onDrop(tab.root)}
              onDragEnd={() => setDrag(null)}
            >
              <WorkspaceAvatar name={tab.name} />
              <span className="orv-wstab__name">{tab.name}</span>
              {busy && <span className="orv-wstab__progress" aria-hidden="true" />}
              {marks.map((m) => (
                <m.component key={m.id} root={tab.root} />
              ))}
              <button
                type="button"
                className="orv-wstab__close"
                aria-label={t("wstab.closeTab")}
                title={t("wstab.closeTab")}
                onClick={(e) => {
                  e.stopPropagation();
                  store.closeWorkspaceTab(tab.root);
                }}
              >
                ×
              </button>
            </div>
          );
        })}
        <button
          ref={addRef}
          type="button"
          className="orv-wstabs__add"
          aria-label={t("wstab.open")}
          title={t("wstab.open")}
          aria-haspopup="menu"
          aria-expanded={addMenu != null}
          onClick={() => {
            setMenuError(null);
            if (addMenu) setAddMenu(null);
            else openAddMenu();
          }}
        >
          +
        </button>
      </div>

      {(context || addMenu) && <div className="orv-backdrop" onMouseDown={closeMenus} />}

      {context && (
        <div className="orv-wsctx" role="menu" style={{ left: context.left, top: context.top }}>
          <TabColorPicker
            value={colors[normalizeRoot(context.root)]}
            onChange={(c) => {
              setColor(normalizeRoot(context.root), c);
              setContext(null);
            }}
          />
        </div>
      )}

      {addMenu && (
        <div className="orv-wsmenu" role="menu" style={{ left: addMenu.left, top: addMenu.top, maxHeight: addMenu.maxHeight }}>
          <div className="orv-wsmenu__heading">{t("wstab.workspaces")}</div>
          {store.recents.map((r) => {
            const current = open != null && normalizeRoot(r.root) === open;
            return (
              <div key={r.root} className={`orv-wsmenu__row${current ? " orv-wsmenu__row--current" : ""}`} title={r.root}>
                <button
                  type="button"
                  role="menuitem"
                  className="orv-wsmenu__item"
                  onClick={() => choose(() => !current && store.openWorkspaceTab(r.root))}
                >
                  <WorkspaceAvatar name={r.name} />
                  <span className="orv-wsmenu__name">{r.name}</span>
                  {current && (
                    <span className="orv-wsmenu__check" aria-hidden="true">
                      ✓
                    </span>
                  )}
                </button>
                {!current && (
                  <button
                    type="button"
                    className="orv-wsmenu__remove"
                    title={t("wstab.removeFromList")}
                    aria-label={t("wstab.removeFromList.aria", { name: r.name })}
                    onClick={() => store.removeRecent(r.root)}
                  >
                    ×
                  </button>
                )}
              </div>
            );
          })}
          {store.recents.length > 0 && <div className="orv-wsmenu__sep" role="separator" />}
          {store.isDesktop && icloud && (
            <button
              type="button"
              role="menuitem"
              className="orv-wsmenu__item"
              onClick={() => choose(store.openICloudWorkspace, t("picker.desktop.icloudUnavailable"))}
            >
              {t("picker.desktop.icloudOpen")}
            </button>
          )}
          <button type="button" role="menuitem" className="orv-wsmenu__item" onClick={() => choose(store.selectWorkspace)}>
            {store.isDesktop ? t("wstab.openFolderDesktop") : t("wstab.openFolderBrowser")}
          </button>
          {menuError && (
            <div className="orv-wsmenu__error" role="alert">
              {menuError}
            </div>
          )}
        </div>
      )}
    </>
  );
}
