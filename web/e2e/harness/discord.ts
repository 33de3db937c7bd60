// The Discord relay's outbox in the desktop's web view: an activity queued as the activity log
// queues it, in the page's own storage.
export { enqueueActivity } from "@/lib/discord";
