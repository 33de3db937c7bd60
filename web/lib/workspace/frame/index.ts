// What features contribute to the frame: document views by kind, status-bar items, tab-bar buttons, background services,
// activity-bar entries and actions.
export * from "./registry";
export * from "./documentViews";
export * from "./statusItems";
export * from "./activity";
export * from "./actions";
export * from "./bodyPanels";
export * from "./sideBars";
export * from "./services";
export * from "./aiRewrites";
export * from "./pick";
export * from "./noteSearch";
export * from "./unlockedNotes";
export * from "./documentTools";
export * from "./treeItems";
export * from "./keyOwners";
export * from "./snippets";
export * from "./folderHeads";
export * from "./tabBarItems";
export * from "./workspaceTabMarks";
export * from "./referenceSources";
export * from "./linkTexts";
