declare module 'virtual:ostrel-licences' {
  const rows: readonly { readonly name: string; readonly licence: string; readonly text: string }[];
  export default rows;
}
