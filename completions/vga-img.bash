# bash completion for vga-img
_vga_img() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    --order) COMPREPLY=($(compgen -W "brightness none" -- "$cur")); return ;;
    --dither) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--fit --fill --stretch --dither --order --aspect --help --version" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vga_img vga-img
