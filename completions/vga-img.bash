# bash completion for vga-img
_vga_img() {
  local cur prev words cword
  _init_completion || return
  case $prev in
    --order) COMPREPLY=($(compgen -W "brightness none" -- "$cur")); return ;;
    --dither) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--fit --fill --stretch --dither --order --aspect --help --version" -- "$cur"))
  else
    _filedir '@(png|PNG|jpg|JPG|jpeg|JPEG|gif|GIF|bmp|BMP|img|IMG)'
  fi
}
complete -F _vga_img vga-img
