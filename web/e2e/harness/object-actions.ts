// Object actions in the desktop's web view: the runner with its default services (the graph
// client, the workspace client's notes, the reminders client), and what a test needs to set up a
// schema and look at the results.
export { executeObjectAction, graphClient, normalizeObjectType } from "@/lib/graph";
