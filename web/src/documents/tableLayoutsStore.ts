// Forwards to the store's place among the page's shared state, for the table and CSV code that
// still names this path; they move to stores/tableLayoutsStore with their own next change.

export * from '../stores/tableLayoutsStore';
