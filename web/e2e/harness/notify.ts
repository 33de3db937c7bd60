// A page harness for notices: the client layer's `notify`, as the page uses it off the desktop.
export { notify } from "@/lib/client";
