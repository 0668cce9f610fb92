// The calls that may take minutes (imports, previews, exports, model calls, downloads). On the
// bridge each holds no connection while it runs: its answer comes by the page's event stream
// (transport.ts, callsAnsweredByEvent.ts), so that the connections a browser keeps to the back end
// stay free for the page's other calls, a save first.

/** Commands whose answer may take minutes; every other command is short. */
export const LONG_CALLS: ReadonlySet<string> = new Set([
  'bootstrap_document_memory',
  'chat',
  'chat_document_with_tools',
  'classify_imported_document',
  'convert_for_import',
  'convert_to_html_preview',
  'download_hf_model',
  'download_model',
  'execute_ostrel_batch',
  'export_to_html',
  'export_to_pdf',
  'generate_inline_insert',
  'generate_ostrel_template',
  'remediate_fragment',
  'retry_ostrel_batch',
]);
