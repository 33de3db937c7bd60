"use client";

import { useEffect, useLayoutEffect, useRef, useState, type DragEvent, type MouseEvent } from "react";

import { useI18n } from "@/lib/i18n";
import { tabBarItems, useRegistry } from "@/lib/workspace/frame";
import { getWorkspaceApi } from "@/lib/workspace/api";
import { requestReveal } from "@/lib/workspace/sidebar";
import { TAB_DRAG_TYPE } from "@/lib/workspace/dragTypes";
import {
  closeAllTabs,
  closeDocument,
  closeOtherTabs,
  closeTabsToRight,
  confirmCloseTabs,
  documentKindOf,
  isPinned,
  isPseudoPath,
  openDocument,
  reorderTab,
  sameRef,
  setTabColor,
  tabColor,
  togglePin,
  useTabsState,
  useUnsavedStates,
  type DisplayedTab,
  type DocRef,
} from "@/lib/workspace/tabs";

import { copyText } from "./clipboard";
import { TabColorPicker } from "@/components/workspace/TabColorPicker";
import { TabIcon } from "./TabIcon";

export { TAB_DRAG_TYPE };
const MENU_W = 210;
const MENU_H = 380;
const EDGE = 8;

export interface TabBarProps {
  /** The tabs in display order (pinned first). */
  tabs: DisplayedTab[];
  isDesktop: boolean;
  /** Creates a new note; the "+" button shows only when given. */
  onNewNote?: () => void;
}

/** Keeps a menu of w × h at (x, y) at least 8 px inside the window. */
export function clampMenu(x: number, y: number, w: number, h: number): { left: number; top: number } {
  const left = Math.max(EDGE, Math.min(x, window.innerWidth - w - EDGE));
  const top = Math.max(EDGE, Math.min(y, window.innerHeight - h - EDGE));
  return { left, top };
}

export function readDraggedTab(e: DragEvent): DocRef | null {
  try {
    const raw = JSON.parse(e.dataTransfer.getData(TAB_DRAG_TYPE)) as DocRef;
    return typeof raw?.root === "string" && typeof raw.relPath === "string" ? raw : null;
  } catch {
    return null;
  }
}

interface MenuState {
  tab: DisplayedTab;
  x: number;
  y: number;
}

export function TabBar({ tabs, isDesktop, onNewNote }: TabBarProps) {
  const { t } = useI18n();
  const state = useTabsState();
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [dragging, setDragging] = useState<DocRef | null>(null);
  const [drop, setDrop] = useState<{ ref: DocRef; side: "before" | "after" } | null>(null);
  const activeRef = useRef<HTMLDivElement | null>(null);
  const active = state.docs.active;
  const items = useRegistry(tabBarItems);
  const unsavedOf = useUnsavedStates();

  useEffect(() => {
    activeRef.current?.scrollIntoView?.({ behavior: "smooth", block: "nearest", inline: "nearest" });
  }, [active?.root, active?.relPath]);

  const firstUnpinned = tabs.findIndex((tab) => !isPinned(state, tab));
  const anyPinned = firstUnpinned > 0;

  const onAuxClick = (e: MouseEvent, tab: DisplayedTab) => {
    if (e.button === 1) {
      e.preventDefault();
      if (confirmCloseTabs([tab])) closeDocument(tab);
    }
  };

  const onDragOver = (e: DragEvent, tab: DisplayedTab) => {
    if (!e.dataTransfer.types.includes(TAB_DRAG_TYPE)) return;
    e.preventDefault();
    const rect = (e.currentTarget as HTMLElement).getBoundingClientRect();
    const side = e.clientX < rect.left + rect.width / 2 ? "before" : "after";
    if (!drop || !sameRef(drop.ref, tab) || drop.side !== side) setDrop({ ref: tab, side });
  };

  const onDrop = (e: DragEvent, tab: DisplayedTab) => {
    const from = readDraggedTab(e);
    e.preventDefault();
    setDrop(null);
    setDragging(null);
    if (from && !sameRef(from, tab)) reorderTab(from, tab);
  };

  return (
    <div className="orv-tabs" role="tablist">
      {tabs.map((tab, i) => {
        const pinned = isPinned(state, tab);
        const isActive = sameRef(active, tab);
        const kind = tab.isKindDoc ? documentKindOf(tab.relPath) : null;
        const busy = kind?.isBusy?.(tab.relPath) ?? false;
        const unsaved = kind == null ? unsavedOf(tab) : null;
        const classes = [
          "orv-tab",
          isActive && "orv-tab--active",
          pinned && "orv-tab--pinned",
          busy && "orv-tab--busy",
          unsaved && "orv-tab--unsaved",
          unsaved && unsaved !== "pending" && "orv-tab--unsaved-failed",
          anyPinned && i === firstUnpinned && "orv-tab--after-pins",
          sameRef(dragging, tab) && "orv-tab--dragging",
          drop && sameRef(drop.ref, tab) && `orv-tab--drop-${drop.side}`,
        ].filter(Boolean);
        return (
          <div
            key={`${tab.root}\u0000${tab.relPath}`}
            ref={isActive ? activeRef : undefined}
            className={classes.join(" ")}
            role="tab"
            aria-selected={isActive}
            tabIndex={isActive ? 0 : -1}
            title={tab.relPath}
            data-tab-color={tabColor(state, tab) ?? undefined}
            draggable
            onClick={() => openDocument(tab)}
            onKeyDown={(e) => {
              if (e.key === "Enter" || e.key === " ") {
                e.preventDefault();
                openDocument(tab);
              }
            }}
            onMouseDown={(e) => {
              if (e.button === 1) e.preventDefault();
            }}
            onAuxClick={(e) => onAuxClick(e, tab)}
            onContextMenu={(e) => {
              e.preventDefault();
              setMenu({ tab, x: e.clientX, y: e.clientY });
            }}
            onDragStart={(e) => {
              e.dataTransfer.setData(TAB_DRAG_TYPE, JSON.stringify({ root: tab.root, relPath: tab.relPath }));
              e.dataTransfer.effectAllowed = "move";
              setDragging(tab);
            }}
            onDragEnd={() => {
              setDragging(null);
              setDrop(null);
            }}
            onDragOver={(e) => onDragOver(e, tab)}
            onDragLeave={() => setDrop(null)}
            onDrop={(e) => onDrop(e, tab)}
          >
            <TabIcon tab={tab} />
            <span className="orv-tab__name">{tab.name}</span>
            {busy && <span className="orv-tab__busy" aria-hidden="true" />}
            {unsaved && <span className="orv-tab__unsaved" role="img" aria-label={t("tabbar.unsaved")} title={t("tabbar.unsaved")} />}
            {pinned ? (
              <button
                type="button"
                className="orv-tab__unpin"
                aria-label={t("tabbar.unpinNamed", { name: tab.name })}
                title={t("tabbar.unpinNamed", { name: tab.name })}
                onClick={(e) => {
                  e.stopPropagation();
                  togglePin(tab);
                }}
              >
                {"\u2022"}
              </button>
            ) : (
              <button
                type="button"
                className="orv-tab__close"
                aria-label={t("tabbar.closeNamed", { name: tab.name })}
                title={t("tabbar.closeNamed", { name: tab.name })}
                onClick={(e) => {
                  e.stopPropagation();
                  if (confirmCloseTabs([tab])) closeDocument(tab);
                }}
              >
                {"\u00D7"}
              </button>
            )}
          </div>
        );
      })}
      {onNewNote && (
        <button type="button" className="orv-tab__new" aria-label={t("tabbar.newNote")} title={t("tabbar.newNote")} onClick={onNewNote}>
          +
        </button>
      )}
      {items.length > 0 && (
        <div className="orv-tabs__items">
          {items.map(({ id, component: Item }) => (
            <Item key={id} />
          ))}
        </div>
      )}
      {menu && <TabMenu menu={menu} tabs={tabs} isDesktop={isDesktop} onClose={() => setMenu(null)} />}
    </div>
  );
}

function TabMenu({ menu, tabs, isDesktop, onClose }: { menu: MenuState; tabs: DisplayedTab[]; isDesktop: boolean; onClose: () => void }) {
  const { t } = useI18n();
  const state = useTabsState();
  const ref = useRef<HTMLDivElement | null>(null);
  const [pos, setPos] = useState(() => clampMenu(menu.x, menu.y, MENU_W, MENU_H));
  const { tab } = menu;
  const pinned = isPinned(state, tab);
  const index = tabs.findIndex((x) => sameRef(x, tab));
  const isDoc = !isPseudoPath(tab.relPath);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    if (r.width > 0 && r.height > 0) setPos(clampMenu(menu.x, menu.y, r.width, r.height));
  }, [menu.x, menu.y]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const act = (fn: () => void) => () => {
    onClose();
    fn();
  };
  // the tabs each close action takes (pinned ones stay), asked about first when they hold unsaved changes
  const closable = (list: DisplayedTab[]) => list.filter((x) => !isPinned(state, x) || sameRef(x, tab));
  const closeAsking = (list: DisplayedTab[], fn: () => void) => act(() => confirmCloseTabs(list) && fn());

  return (
    <>
      <div className="orv-tabmenu__backdrop" onMouseDown={onClose} onContextMenu={(e) => (e.preventDefault(), onClose())} />
      <div ref={ref} className="orv-tabmenu" role="menu" style={{ left: pos.left, top: pos.top }}>
        {isDoc && (
          <button type="button" role="menuitem" onClick={act(() => togglePin(tab))}>
            {t(pinned ? "tabbar.unpin" : "tabbar.pin")}
          </button>
        )}
        <button type="button" role="menuitem" onClick={closeAsking([tab], () => closeDocument(tab))}>
          {t("tabbar.close")}
        </button>
        <button type="button" role="menuitem" disabled={tabs.length <= 1} onClick={closeAsking(closable(tabs.filter((x) => !sameRef(x, tab))), () => closeOtherTabs(tab))}>
          {t("tabbar.closeOthers")}
        </button>
        <button type="button" role="menuitem" disabled={index === tabs.length - 1} onClick={closeAsking(closable(tabs.slice(index + 1)), () => closeTabsToRight(tab))}>
          {t("tabbar.closeToRight")}
        </button>
        <button type="button" role="menuitem" onClick={closeAsking(closable(tabs).filter((x) => !isPinned(state, x)), () => closeAllTabs())}>
          {t("tabbar.closeAll")}
        </button>
        {isDoc && (
          <>
            <div className="orv-tabmenu__sep" role="separator" />
            <button type="button" role="menuitem" onClick={act(() => void copyText(tab.relPath).catch(() => {}))}>
              {t("tabbar.copyPath")}
            </button>
            <button type="button" role="menuitem" onClick={act(() => requestReveal(tab.root, tab.relPath))}>
              {t("tabbar.revealInExplorer")}
            </button>
            {isDesktop && (
              <button
                type="button"
                role="menuitem"
                onClick={act(
                  () =>
                    void getWorkspaceApi(tab.root)
                      .revealPath(tab.relPath)
                      .catch(() => {}),
                )}
              >
                {t("tabbar.revealInFinder")}
              </button>
            )}
          </>
        )}
        <div className="orv-tabmenu__sep" role="separator" />
        <TabColorPicker value={tabColor(state, tab)} onChange={(c) => setTabColor(tab, c)} />
      </div>
    </>
  );
}
