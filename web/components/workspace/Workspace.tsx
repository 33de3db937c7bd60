"use client";

import { Suspense, lazy, useCallback, useEffect, useMemo, useRef, useState } from "react";

import { BootPlaceholder } from "@/components/BootPlaceholder";
import { PaneArea } from "@/components/workspace/tabs";
import { StatusBar } from "@/components/workspace/statusbar";
import { installDragRegions, installLinkInterception, type BridgeConnectionState, useBridgeConnection } from "@/lib/client";
import { useI18n } from "@/lib/i18n";
import { base64ToText } from "@/lib/workspace/api";
import { isSealedMeta, useFileData, useNote, usePreviewUrl, useWorkspaceWatch } from "@/lib/workspace/data";
import { fileKindOf } from "@/lib/fileKinds";
import { bodyPanels, frameServices, sideBars, useRegistry, useUnlockedNoteBody } from "@/lib/workspace/frame";
import type { PrintableDocument } from "@/lib/workspace/print";
import { useIdentityCheck } from "@/lib/workspace/info";
import {
  type ViewMemory,
  clearToasts,
  readRightWidth,
  readSidebarCollapsed,
  readSidebarWidth,
  saveRightWidth,
  setRightPanel,
  useRightPanel,
  recallView,
  saveSidebarCollapsed,
  saveSidebarWidth,
  switchViewMemory,
  useIcloudAvailable,
  useWorkspaceStore,
  type WorkspaceStore,
} from "@/lib/workspace/store";
import { useWorkspaceActions, useWorkspaceShortcuts } from "@/lib/workspace/shortcuts";
import { useWorkspaceSync } from "@/lib/workspace/sync";
import {
  closeDocument,
  confirmCloseTabs,
  documentKindOf,
  isNotePath,
  isPseudoPath,
  paneModel,
  splitFocusedPane,
  useTabsState,
  type DocRef,
  type NoteMode,
} from "@/lib/workspace/tabs";

import { ActivityBar } from "./ActivityBar";
import { ResizeHandle } from "./ResizeHandle";
import { RightPanelSlot } from "./RightPanel";
import { Sidebar } from "./sidebar";
import { AddFolderDialog } from "./AddFolderDialog";
import { WorkspaceFrameContext, type WorkspaceFrameActions } from "./frameContext";
import { Toasts } from "./Toasts";
import { WorkspaceInfoDialog } from "./info";
import { WorkspaceTabs } from "./WorkspaceTabs";

const WorkspacePicker = lazy(() => import("./picker/WorkspacePicker").then((m) => ({ default: m.WorkspacePicker })));

/** The main window: the workspace picker while no workspace is open, else the frame. */
export function Workspace() {
  const store = useWorkspaceStore();
  const bridge = useBridgeConnection();
  const { t } = useI18n();
  const icloud = useIcloudAvailable(store.isDesktop);

  if (!store.root) {
    return (
      <Suspense fallback={<BootPlaceholder text={t("workspace.boot")} />}>
        <WorkspacePicker
          isDesktop={store.isDesktop}
          onSelect={() => void store.selectWorkspace().catch(() => {})}
          onOpenICloud={store.isDesktop && icloud ? store.openICloudWorkspace : undefined}
          bridge={{
            connected: bridge.config != null,
            roots: bridge.roots,
            error: bridge.error,
            onConnect: bridge.connect,
            onDisconnect: bridge.disconnect,
            onPickRoot: store.switchWorkspace,
          }}
        />
      </Suspense>
    );
  }
  return <WorkspaceFrame store={store as WorkspaceStore & { root: string }} bridge={bridge} icloud={icloud} />;
}

function useDesktopMount(isDesktop: boolean) {
  useEffect(() => {
    if (!isDesktop) return;
    const undoLinks = installLinkInterception();
    const undoDrag = installDragRegions();
    return () => {
      undoLinks();
      undoDrag();
    };
  }, [isDesktop]);
}

/**
 * Which views are open, remembered per workspace across switches; a feature's right-hand panel
 * is the right panel store's, remembered with the rest.
 */
function useViewMemory(root: string) {
  const [views, setViews] = useState<ViewMemory>(() => recallView(root));
  const panel = useRightPanel();
  const current = useRef(views);
  current.current = { ...views, panel: panel === "document" ? null : panel };
  const shown = useRef(root);
  useEffect(() => {
    const old = shown.current;
    if (old === root) return;
    shown.current = root;
    const restored = switchViewMemory(old, root, current.current);
    setViews(restored);
    setRightPanel(restored.panel);
  }, [root]);
  return [current.current, setViews] as const;
}

/** The file kinds that print the window, which shows them (and a print copy of code and text) once loaded. */
const WINDOW_PRINTED: ReadonlySet<string> = new Set(["image", "code", "text"]);

/**
 * What the print flow needs of the focused document: a note's saved body, a file's kind and
 * whether it has loaded, and for an HTML file its text and preview address.
 */
function usePrintable(focused: DocRef | null, mode: NoteMode): PrintableDocument | null {
  const file = focused != null && !isPseudoPath(focused.relPath);
  const note = file && isNotePath(focused.relPath);
  const doc = useNote(note ? focused.root : "", note ? focused.relPath : "");
  const name = focused ? focused.relPath.slice(focused.relPath.lastIndexOf("/") + 1) : "";
  const kind = fileKindOf(name);
  const html = file && !note && kind === "html";
  // the viewer reads the same cache entries: this asks for nothing the pane does not read anyway
  const shown = file && !note && (html || WINDOW_PRINTED.has(kind));
  const data = useFileData(shown ? focused.root : "", shown ? focused.relPath : "").data;
  const previewUrl = usePreviewUrl(html ? focused.root : "", html ? focused.relPath : "").data ?? null;
  const text = useMemo(() => (html && data ? base64ToText(data.base64) : null), [html, data]);
  // an encrypted note prints its text only while this page holds it unlocked
  const unlocked = useUnlockedNoteBody(note ? focused.root : "", note ? focused.relPath : "");
  if (!file) return null;
  if (note) {
    const data = doc.data;
    if (unlocked != null) return { kind: "note", body: unlocked, mode, sealed: { unlocked: true } };
    return { kind: "note", body: data?.markdownBody ?? null, mode, ...(data && isSealedMeta(data.meta) ? { sealed: { unlocked: false } } : {}) };
  }
  if (html) return { kind, name, loaded: data != null, text, previewUrl };
  return { kind, name, loaded: shown ? data != null : true };
}

function WorkspaceFrame({ store, bridge, icloud }: { store: WorkspaceStore & { root: string }; bridge: BridgeConnectionState; icloud: boolean }) {
  const { root, isDesktop, folders } = store;
  const mainRoot = root;
  const [views, setViews] = useViewMemory(root);
  const [sidebarCollapsed, setCollapsed] = useState(readSidebarCollapsed);
  const [sidebarWidth, setSidebarWidth] = useState(readSidebarWidth);
  const [rightWidth, setRightWidth] = useState(readRightWidth);
  const panel = useRightPanel();
  const [addFolderOpen, setAddFolderOpen] = useState(false);

  useWorkspaceSync(mainRoot);
  useIdentityCheck(mainRoot);
  useWorkspaceWatch(useMemo(() => folders.map((f) => f.root), [folders]));
  useDesktopMount(isDesktop);
  useEffect(() => clearToasts, []);

  const tabs = useTabsState();
  const focused = paneModel.focusedRef(tabs.panes);
  const printable = usePrintable(focused, tabs.noteMode);
  useWorkspaceShortcuts({ isDesktop, focusedPaneOwnsKeys: focused != null && (documentKindOf(focused.relPath)?.ownsKeys ?? false) });
  useWorkspaceActions({
    hasFocusedDocument: focused != null,
    closeFocusedTab: () => focused && confirmCloseTabs([focused]) && closeDocument(focused),
    splitFocused: splitFocusedPane,
    printable,
    changeWorkspace: () => void store.selectWorkspace().catch(() => {}),
  });

  const setSidebarCollapsed = useCallback((collapsed: boolean) => {
    saveSidebarCollapsed(collapsed);
    setCollapsed(collapsed);
  }, []);
  const pickAndAddFolder = store.pickAndAddFolder;
  const actions = useMemo<WorkspaceFrameActions>(
    () => ({
      addFolder: () => (isDesktop ? void pickAndAddFolder().catch(() => {}) : setAddFolderOpen(true)),
      setSidebarCollapsed,
    }),
    [isDesktop, pickAndAddFolder, setSidebarCollapsed],
  );

  const viewOpen = views.panel != null;
  const showFiles = () => {
    setViews((v) => ({ ...v, panel: null }));
    if (panel !== "document") setRightPanel(null);
  };
  const mac = isDesktop && typeof navigator !== "undefined" && /Mac/.test(navigator.userAgent);
  const paneFolders = useMemo(() => folders.map((f) => ({ root: f.root, name: f.name })), [folders]);
  // each right-side id that features fill with side bars has its own bar, in the bars' order
  // the side bars of their own beside the right panel; those placed in the right panel are its own
  const bars = useRegistry(sideBars).filter((b) => b.place !== "panel");
  const barSides = useMemo(() => [...new Set(bars.map((b) => b.side))], [bars]);

  return (
    <WorkspaceFrameContext.Provider value={actions}>
      <div className="orv-workspace">
        <header className={mac ? "orv-topbar orv-topbar--mac" : "orv-topbar"} data-orvane-drag-region="deep">
          <WorkspaceTabs store={store} icloud={icloud} />
        </header>
        <div className="orv-body">
          <ActivityBar
            viewOpen={viewOpen}
            onShowFiles={showFiles}
            sidebarCollapsed={sidebarCollapsed}
            onExpandSidebar={() => setSidebarCollapsed(false)}
          />
          {!sidebarCollapsed && (
            <>
              <div className="orv-sidebar-wrap" style={{ width: sidebarWidth }}>
                <Sidebar
                  mainRoot={mainRoot}
                  workspaceName={folders[0]?.name ?? root}
                  folders={paneFolders}
                  isDesktop={isDesktop}
                  canAddFolder={isDesktop || bridge.config != null}
                  active={focused ?? tabs.docs.active}
                  onRemoveFolder={store.removeFolder}
                  width={sidebarWidth}
                />
              </div>
              <ResizeHandle
                side="left"
                onResize={(x) =>
                  setSidebarWidth(saveSidebarWidth(x - (document.querySelector(".orv-sidebar-wrap")?.getBoundingClientRect().left ?? 0)))
                }
              />
            </>
          )}
          <PaneArea root={root} folders={paneFolders} isDesktop={isDesktop} />
          {panel != null && !barSides.includes(panel) && <ResizeHandle side="right" onResize={(w) => setRightWidth(saveRightWidth(w))} />}
          <RightPanelSlot panel={panel} width={rightWidth} printable={printable} root={mainRoot} workspaceName={folders[0]?.name ?? root} isDesktop={isDesktop} />
          {barSides.map((side) => (
            <aside
              key={side}
              className={panel === side ? "orv-sidebarbar" : "orv-sidebarbar orv-sidebarbar--hidden"}
              data-side={side}
              style={{ width: rightWidth }}
              aria-hidden={panel !== side}
            >
              {bars
                .filter((b) => b.side === side)
                .map(({ id, component: Bar }) => (
                  <Bar key={id} root={mainRoot} workspaceName={folders[0]?.name ?? root} isDesktop={isDesktop} open={panel === side} />
                ))}
            </aside>
          ))}
          {useRegistry(bodyPanels).map(({ id, component: Panel }) => (
            <Panel key={id} root={mainRoot} isDesktop={isDesktop} />
          ))}
        </div>
        <StatusBar root={root} isDesktop={isDesktop} />
        {useRegistry(frameServices).map(({ id, component: Service }) => (
          <Service key={id} root={mainRoot} isDesktop={isDesktop} />
        ))}
        <Toasts />
        <WorkspaceInfoDialog mainRoot={mainRoot} folders={folders} onSetMainFolder={store.setMainFolder} />
        {addFolderOpen && bridge.config && (
          <AddFolderDialog
            granted={bridge.roots}
            folders={folders}
            onAdd={(path, name) => store.addFolder(path, name)}
            onClose={() => setAddFolderOpen(false)}
          />
        )}
      </div>
    </WorkspaceFrameContext.Provider>
  );
}
