// A page harness for the `.orvane` synchronisation and the workspace identity check: the real
// modules over whichever workspace API back end the page has (the local bridge in these tests).
export { dispatchStoreChange } from "@/lib/client";
export { startWorkspaceSync } from "@/lib/workspace";
export { checkIdentity, ensureIdentity } from "@/lib/workspace";
